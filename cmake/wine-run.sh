#!/bin/sh
# Runs a Windows program of the cross build under wine:
#
#   wine-run.sh <wine prefix directory> <program.exe> [arguments...]
#
# The prefix is made on first use (wineboot, slow once), under a lock, so that
# parallel build steps do not make it twice. The wine server is started detached
# from this command's standard streams: a server started by the first program run
# would otherwise inherit them and hold the test runner's pipes open after the
# program ends. It stays up for a while after the last program, so that a test run
# does not start one per test; `wineserver -k` with the same WINEPREFIX stops it.
set -e
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=$(command -v wine64 || true)
[ -n "$wine" ] || [ ! -x /usr/lib/wine/wine64 ] || wine=/usr/lib/wine/wine64
[ -n "$wine" ] || { echo "wine-run.sh: wine64 is not installed" >&2; exit 127; }
server=$(command -v wineserver || true)
[ -n "$server" ] || [ ! -x /usr/lib/wine/wineserver64 ] || server=/usr/lib/wine/wineserver64

mkdir -p "$prefix"
if [ ! -f "$prefix/.made" ]; then
    (
        flock 9
        if [ ! -f "$prefix/.made" ]; then
            "$server" -p30 </dev/null >/dev/null 2>&1 || true
            "$wine" wineboot -i </dev/null >"$prefix/wineboot.log" 2>&1
            : >"$prefix/.made"
        fi
    ) 9>"$prefix/.lock"
fi
"$server" -p30 </dev/null >/dev/null 2>&1 || true
exec "$wine" "$@"
