#!/bin/bash
# Puts the Windows program together: the game, its cues, the Qt plugins it loads and every DLL
# that any of them imports from Qt or from the MinGW runtime, in one folder that runs from
# anywhere; then that folder as a zip and as an installer.
# Usage: tools/winpackage.sh <contarella.exe> <Windows Qt prefix> <version> <output dir>
#   makes <output dir>/contarella-<version>/, contarella-<version>-windows-x86_64.zip and
#   contarella-<version>-setup.exe
set -euo pipefail

fail() {
    echo "winpackage.sh: $*" >&2
    exit 1
}
[[ $# -eq 4 ]] || fail "usage: winpackage.sh <contarella.exe> <Qt prefix> <version> <output dir>"
program=$1
qt=$2
version=$3
out=$4
here=$(cd "$(dirname "$0")/.." && pwd)
cxx=x86_64-w64-mingw32-g++-posix
objdump=x86_64-w64-mingw32-objdump
strip=x86_64-w64-mingw32-strip
name=contarella-$version
stage=$out/$name
zip=$out/$name-windows-x86_64.zip
setup=$out/$name-setup.exe

rm -rf "$stage" "$stage.files.nsh"
mkdir -p "$stage/suoni" "$stage/platforms" "$stage/styles"
cp "$program" "$stage/contarella.exe"
cp "$here/assets/suoni/Esatto.wav" "$here/assets/suoni/no.wav" "$stage/suoni/"
# Qt takes its plugins from the program's folder and from nowhere else: without this file it
# takes the folder above for its own wherever a Qt build's lib/ folder turns up there.
printf '[Paths]\r\nPrefix = .\r\nPlugins = .\r\n' >"$stage/qt.conf"
# The plugins Qt looks for beside the program: the window system, and the native look.
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"

# The DLL a program imports, from the Windows Qt or from the compiler's runtime; any other is
# one of Windows' own.
find_dll() {
    local dll=$1 found
    if [[ -f $qt/bin/$dll ]]; then
        echo "$qt/bin/$dll"
        return
    fi
    found=$("$cxx" -print-file-name="$dll")
    [[ $found == /* && -f $found ]] && echo "$found"
    return 0
}

pending=("$stage/contarella.exe" "$stage"/platforms/*.dll "$stage"/styles/*.dll)
while ((${#pending[@]} > 0)); do
    file=${pending[0]}
    pending=("${pending[@]:1}")
    while read -r dll; do
        [[ -e $stage/$dll ]] && continue
        source=$(find_dll "$dll")
        [[ -n $source ]] || continue
        cp "$source" "$stage/$dll"
        pending+=("$stage/$dll")
    done < <("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p')
done
# Without their symbols for debuggers the program and its DLLs weigh a third.
find "$stage" -name '*.exe' -o -name '*.dll' | while read -r file; do
    "$strip" --strip-unneeded "$file"
done
for needed in Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll libstdc++-6.dll libgcc_s_seh-1.dll \
    libwinpthread-1.dll; do
    [[ -f $stage/$needed ]] || fail "$needed is not among the program's DLLs"
done

# The zip unpacks into a folder of its own.
rm -f "$zip"
(cd "$out" && find "$name" -print | LC_ALL=C sort | zip -q -X "$zip" -@)

# What the uninstaller removes: the installed files one by one, then their folders if empty.
{
    (cd "$stage" && find . -type f | LC_ALL=C sort) | while read -r file; do
        file=${file#./}
        echo "Delete \"\$INSTDIR\\${file//\//\\}\""
    done
    (cd "$stage" && find . -mindepth 1 -type d | LC_ALL=C sort -r) | while read -r dir; do
        dir=${dir#./}
        echo "RMDir \"\$INSTDIR\\${dir//\//\\}\""
    done
} >"$stage.files.nsh"
makensis -V2 -NOCD -DVERSION="$version" -DSTAGE="$stage" -DFILES="$stage.files.nsh" \
    -DOUTFILE="$setup" "$here/packaging/windows/contarella.nsi" >&2 ||
    fail "makensis could not make $setup"
# A program, as Wine's binfmt handler and the tests see it.
chmod 755 "$setup"
echo "winpackage.sh: made $zip and $setup" >&2
