#!/usr/bin/env bash
# Builds the programs (preset "demo": no tests, so no GoogleTest needed), lays the
# sample kit and the sample data in build-demo/demo, and validates the
# comma-separated sample there: the console of a real run. Ends with kavlo-report's
# page of that run's error file.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset demo
cmake --build --preset demo

demo=build-demo/demo
rm -rf "$demo"
mkdir -p "$demo"
cp build-demo/kit/* examples/* "$demo"/
cd "$demo"

echo
echo "== kavlo-validate sample.csv, in $(pwd)"
status=0
../kavlo-validate sample.csv || status=$?

# The program exits 1 when it found no error and 0 when it found some.
case $status in
0) echo "Exit status 0: errors were found." ;;
1) echo "Exit status 1: no errors were found." ;;
*) echo "kavlo-validate failed with exit status $status." >&2; exit "$status" ;;
esac
echo
echo "The errors are listed in $(pwd)/05046.err; the counts and arguments of the run in 05046.INF."
echo "Try also, in that directory:"
echo "  ../kavlo-validate sample.csv -x -w0       short rule texts, and warnings too"
echo "  ../kavlo-validate sample_fixed.txt -tf    the fixed-length sample"
echo "  ../kavlo-validate sample_structure_error.csv"
echo "  ../kavlo-report 05046.err --csv rules.csv  the page below again, and its rule table for a spreadsheet"

echo
echo "== kavlo-report 05046.err"
../kavlo-report 05046.err
echo "Open $(pwd)/report.html in a browser: the run, the breaches per field and per rule, and"
echo "the records with the most breaches."
echo "docs/guide.md explains what the program says and how to read its files."
# The page is built when emscripten is installed (see docs/development.md).
echo
if [ -f ../web-page/kavlo-validate.html ]; then
  echo "The same program in a web page, nothing to install: open $(cd ../web-page && pwd)/kavlo-validate.html"
  echo "in a browser, choose sample.csv and press Run."
else
  echo "The same program in a web page, kavlo-validate.html, is built when emscripten is installed"
  echo "(apt-get install emscripten, then tools/demo.sh again; or cmake --workflow --preset web)."
fi
