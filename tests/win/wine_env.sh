# shellcheck shell=bash disable=SC2154 # fail is the sourcing script's
# Wine for the scripts that run the cross-built programs (script_qtests.sh, script_cues.sh).
# Sourced, not run; the sourcing script defines fail().
#
#   wine_find               sets wine and wineserver, or fails
#   windows_path PATH       the path as Windows names it on Wine's drive Z:
#   wine_dll_path QT        sets WINEPATH to the Windows Qt's DLLs and the compiler's runtime
#   wine_boot               makes the prefix $WINEPREFIX (its log: $work/boot.log) and says so
#   wine_end                ends the programs of $work/prefix, if it was made, and its server

wine_find() {
    wine=
    local candidate
    for candidate in wine64 /usr/lib/wine/wine64 wine; do
        if command -v "$candidate" >/dev/null; then
            wine=$(command -v "$candidate")
            break
        fi
    done
    [[ -n $wine ]] || fail "wine is not installed (packages wine, wine64)"
    wineserver=$(dirname "$wine")/wineserver
    [[ -x $wineserver ]] || wineserver=$(command -v wineserver)
}

windows_path() { local path=$1; echo "Z:${path//\//\\}"; }

wine_dll_path() {
    local qt=$1 dll found
    [[ -f $qt/bin/Qt6Core.dll ]] || fail "no Windows Qt in $qt"
    WINEPATH=$(windows_path "$qt/bin")
    # The runtime's DLLs lie where the compiler links them from.
    for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
        found=$(x86_64-w64-mingw32-g++-posix -print-file-name="$dll")
        [[ $found == /* && -f $found ]] || fail "$dll of the MinGW-w64 compiler not found"
        WINEPATH+=";$(windows_path "$(dirname "$found")")"
    done
    export WINEPATH
}

wine_boot() {
    local start=$SECONDS
    timeout 300 "$wine" wineboot -i >"$work/boot.log" 2>&1 || {
        tail -n 20 "$work/boot.log" >&2
        fail "wineboot could not make a prefix"
    }
    echo "made a Wine prefix in $((SECONDS - start)) s with $wine"
}

wine_end() {
    # Only the server of our own prefix.
    [[ -d $work/prefix ]] && WINEPREFIX=$work/prefix "$wineserver" -k 2>/dev/null
    return 0
}
