#!/usr/bin/env bash
# The sample's report as a person opens it, in headless Chromium: the page loads with
# no console message at all (a script error, a blocked load and a refused script all
# show there), its script has run, its totals are those of kavlo-validate's console,
# and screenshots at 1280 and at 800 pixels wide are left in the output directory. A
# report of hostile data must load as quietly, markup in it staying text and a bidi
# override shown by its code point, never applied. Exits 77 (skipped) when no Chromium is found: on PATH as chromium
# or chromium-browser, or named by KAVLO_CHROMIUM.
#
#   browser_check.sh <kavlo-validate> <kavlo-report> <sample kit dir> <examples dir> <output dir>
set -euo pipefail
validate=$1 report=$2 kit=$3 examples=$4 out=$5

browser=${KAVLO_CHROMIUM:-}
if [ -z "$browser" ]; then
  for name in chromium chromium-browser; do
    if command -v "$name" >/dev/null; then browser=$(command -v "$name"); break; fi
  done
fi
if [ -z "$browser" ]; then
  echo "No Chromium found (chromium on PATH, or KAVLO_CHROMIUM): the browser check is skipped."
  exit 77
fi

fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)

# Opens a page; leaves its DOM after the scripts ran in $out/<name>.dom and what the
# browser logged in $out/<name>.log, and returns the page's console messages in $console.
open_page() {
  local page=$1 name=$2 screenshot=${3:-} width=${4:-1280}
  local flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
               --disable-component-update --disable-sync --user-data-dir="$out/profile-$name"
               --enable-logging=stderr --v=0 --hide-scrollbars --window-size="$width",2400)
  [ "$(id -u)" = 0 ] && flags+=(--no-sandbox)
  [ -n "$screenshot" ] && flags+=(--screenshot="$screenshot")
  local url="file://${page// /%20}"
  timeout 120 "$browser" "${flags[@]}" --dump-dom "$url" >"$out/$name.dom" 2>"$out/$name.log" ||
    fail "$browser ended with status $? on $page (see $out/$name.log)"
  console=$(grep -a ':CONSOLE' "$out/$name.log" || true)
}

# First make sure that a console message would be seen at all.
cat >"$out/probe.html" <<'EOF'
<!DOCTYPE html><html><head><meta charset="utf-8"><link rel="icon" href="data:,"></head>
<body><script>console.error("probe message");</script></body></html>
EOF
open_page "$out/probe.html" probe
case $console in
*"probe message"*) ;;
*) fail "the browser's log shows no console message for a page that writes one" ;;
esac

# The sample, as tools/demo.sh runs it.
mkdir "$out/sample"
cp "$kit"/* "$examples/sample.csv" "$out/sample/"
cd "$out/sample"
status=0
"$validate" sample.csv >validate.out 2>&1 || status=$?
[ "$status" -le 1 ] || fail "kavlo-validate ended with status $status"
errors=$(sed -n 's/^\([0-9]*\) Errors in .*/\1/p' validate.out)
warnings=$(sed -n 's/^\([0-9]*\) Warnings in .*/\1/p' validate.out)
[ -n "$errors" ] && [ -n "$warnings" ] || fail "no counts in kavlo-validate's console"
"$report" 05046.err >report.out || fail "kavlo-report ended with status $?"

open_page "$out/sample/report.html" sample "$out/sample-report.png"
[ -z "$console" ] || fail "console messages on loading the report: $console"
dom=$out/sample.dom
grep -q 'id="rule-filter"' "$dom" || fail "the page's script did not run"
totals=$(tr -d '\r\n' <"$dom" | grep -o '<dl class="totals" id="totals">.*</dl>' | sed 's|</dl>.*|</dl>|')
for want in "<dt>Errors</dt><dd>$errors</dd>" "<dt>Warnings</dt><dd>$warnings</dd>" \
            "<dt>Data structure errors</dt><dd>0</dd>"; do
  case $totals in
  *"$want"*) ;;
  *) fail "the totals do not say $want: $totals" ;;
  esac
done
[ -s "$out/sample-report.png" ] || fail "no screenshot was written"
grep -q '<section class="verdict bad" id="verdict">' "$dom" || fail "no verdict at the top of the page"
grep -q "<p>Not ready to submit: $errors errors in " "$dom" || fail "the verdict does not give the errors"
# Narrow: the rule table becomes one card a rule (look at the screenshot).
open_page "$out/sample/report.html" sample-800 "$out/sample-report-800.png" 800
[ -z "$console" ] || fail "console messages on loading the report at 800 pixels: $console"
[ -s "$out/sample-report-800.png" ] || fail "no screenshot at 800 pixels was written"

# Markup in the data must stay text: a script from it would run (or be refused, which
# the console shows), an element from it would appear in the DOM.
mkdir "$out/hostile"
cp "$kit"/* "$out/hostile/"
cd "$out/hostile"
head -1 "$examples/sample.csv" |
  awk -F, -v OFS=, '{ $3 = "<b>bold</b>!!"; $4 = "<script>alert(1)</script>"; print }' >hostile.csv
"$validate" hostile.csv -x >validate.out 2>&1 || true
grep -q '<script>alert(1)</script>' 05046.err || fail "the hostile value is not in the error file"
"$report" 05046.err >report.out || fail "kavlo-report ended with status $? on hostile data"
open_page "$out/hostile/report.html" hostile
[ -z "$console" ] || fail "console messages on loading the hostile report: $console"
grep -q '<b>bold' "$out/hostile.dom" && fail "markup from the data became an element"
grep -q '&lt;script&gt;alert(1)&lt;/script&gt;' "$out/hostile.dom" || fail "the hostile value is not shown as text"

# A value with a right-to-left override (U+202E) must not reorder what is shown.
mkdir "$out/bidi"
cd "$out/bidi"
sed "s/<XX>/<evil$(printf '\342\200\256')live>/" "$out/sample/05046.err" >05046.err
grep -q "$(printf '\342\200\256')" 05046.err || fail "no override in the error file"
"$report" 05046.err >report.out || fail "kavlo-report ended with status $? on a bidi override"
open_page "$out/bidi/report.html" bidi
[ -z "$console" ] || fail "console messages on loading the bidi report: $console"
grep -q "$(printf '\342\200\256')" "$out/bidi.dom" && fail "the override reached the page as a character"
grep -q 'evil<span class="byte">U+202E</span>live' "$out/bidi.dom" || fail "the override is not shown by its code point"

echo "The report loads cleanly: $errors errors, $warnings warnings; screenshots $out/sample-report.png," \
     "$out/sample-report-800.png"
