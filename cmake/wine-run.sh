#!/bin/sh
# Runs a Windows program of the cross build under wine:
#
#   wine-run.sh <wine prefix directory> <program.exe> [arguments...]
#
# Either path may be relative to the current directory.
#
# The prefix is made on first use (wineboot, slow once). The wine server and the
# helper processes of a wine session are started here, detached from this command's
# standard streams, under a lock so that parallel build steps do not start two:
# started by the program itself they would inherit its streams and hold the test
# runner's pipes open after the program ends. The server stays up for 30 seconds
# after the last program, so that a test run does not start one per test;
# `wineserver -k` with the same WINEPREFIX stops it at once.
set -e
prefix=$1
shift
# wine takes its prefix by an absolute path only; a person may give a relative one.
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=$(command -v wine64 || true)
[ -n "$wine" ] || [ ! -x /usr/lib/wine/wine64 ] || wine=/usr/lib/wine/wine64
[ -n "$wine" ] || { echo "wine-run.sh: wine64 is not installed" >&2; exit 127; }
server=$(command -v wineserver || true)
[ -n "$server" ] || [ ! -x /usr/lib/wine/wineserver64 ] || server=/usr/lib/wine/wineserver64

(
    flock 9
    if "$server" -p30 </dev/null >/dev/null 2>&1 9>&-; then
        # A new server: make the prefix on first use, else boot it, so that the
        # helper processes it starts hold no stream of the caller's. Nor the lock
        # (descriptor 9): those processes outlive this command.
        if [ -f "$prefix/.made" ]; then
            "$wine" wineboot </dev/null >/dev/null 2>&1 9>&-
        else
            "$wine" wineboot -i </dev/null >"$prefix/wineboot.log" 2>&1 9>&-
            : >"$prefix/.made"
        fi
    fi
) 9>"$prefix/.lock"
exec "$wine" "$@"
