#!/bin/sh
# Makes the machine's record folder for the record keeper: the folder root's and its group's
# (games, mode 2775, or what dpkg-statoverride holds for it), and in it, root's and the folder
# group's, the two record files with a spare for each (0664) and the keeper's lock (0660).
# The keeper creates nothing, so that no account comes to own a file there. What exists is
# left as it is: the record survives a reinstall.
# Usage: recordfolder.sh FOLDER
set -e
folder=$1
[ -n "$folder" ] || { echo "usage: recordfolder.sh FOLDER" >&2; exit 2; }

owner=root group=games mode=2775
if command -v dpkg-statoverride >/dev/null 2>&1; then
    override=$(dpkg-statoverride --list "$folder" || true)
    if [ -n "$override" ]; then
        set -- $override
        owner=$1 group=$2 mode=$3
    fi
fi

parent=$(dirname "$folder")
[ -d "$parent" ] || install -d -m 755 -o root -g root "$parent"
if [ ! -e "$folder" ] && [ ! -L "$folder" ]; then
    install -d -m "$mode" -o "$owner" -g "$group" "$folder"
fi
[ -d "$folder" ] && [ ! -L "$folder" ] || { echo "$folder is not a folder" >&2; exit 1; }
group=$(stat -c %G "$folder")

for name in tavrec2.txt ntavrec2.txt tavrec2.txt.new ntavrec2.txt.new contarella.lock; do
    file=$folder/$name
    if [ ! -e "$file" ] && [ ! -L "$file" ]; then
        case $name in
        *.lock) file_mode=660 ;;
        *) file_mode=664 ;;
        esac
        install -m "$file_mode" -o root -g "$group" /dev/null "$file"
    fi
done
