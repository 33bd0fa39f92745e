#!/bin/sh
# The page against the native program on the same files: builds the bench preset (the
# native programs and the data generator, Release) and the web preset's page, writes a
# comma-separated file of each size (a quarter of the records faulty) and times
#   native:  kavlo-validate <file> -e0, in a copy of the sample kit (its elapsed time),
#            then kavlo-report 05046.err --csv rules.csv, as the page runs it
#   page:    the same run in headless Chromium from file:// (bench/web_bench.js): the
#            program's own run in the worker, and press of Run to verdict with the report
# each several times, and prints every run and the medians, with the ratios of the
# page's run to the native one and of Run to verdict to the two native runs together.
# Then the memory: the growth of Chromium's resident memory and proportional set size
# (summed over its processes) in a fresh page's first run and in a later one, with -e0
# on the same file and with the default switches on a file of as many records that
# breaks no rule (the generator's records but every fourth, which it spoils), which the
# program then reads to its end. Needs chromium and tests/web's npm packages (npm ci).
#
#   bench/web.sh [records...]      default: 200000 1000000
#   RUNS=5 bench/web.sh 200000
#   PAGE=old/kavlo-validate.html bench/web.sh     another build of the page
set -e
cd "$(dirname "$0")/.."
runs=${RUNS:-5}
[ $# -gt 0 ] || set -- 200000 1000000

cmake --preset bench >/dev/null
cmake --build --preset bench --target kavlo-validate kavlo-report kavlo-bench-data kit >/dev/null
cmake --preset web >/dev/null
cmake --build --preset web --target web_page >/dev/null

work=build-bench/web-bench
page=${PAGE:-build-web/kavlo-validate.html}
rm -rf "$work"
mkdir -p "$work/run"
cp build-bench/kit/* "$work/run/"
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
elapsed() {
  start=$(date +%s.%N)
  (cd "$work/run" && "$@" >/dev/null 2>&1) || true
  end=$(date +%s.%N)
  echo "$start $end" | awk '{ printf "%.3f\n", $2 - $1 }'
}
ratio() { echo "$1 $2" | awk '{ printf "%.2f", $1 / $2 }'; }

for records in "$@"; do
  data=$work/run/data-$records.csv
  build-bench/bench/kavlo-bench-data "$data" "$records" csv build-bench/kit quarter >/dev/null
  size=$(wc -c <"$data")
  echo "== $records records, $size bytes"
  : >"$work/native-$records"
  : >"$work/report-$records"
  i=0
  while [ $i -lt "$runs" ]; do
    elapsed ../../kavlo-validate "data-$records.csv" -e0 >>"$work/native-$records"
    elapsed ../../kavlo-report 05046.err --csv rules.csv >>"$work/report-$records"
    i=$((i + 1))
  done
  paste "$work/native-$records" "$work/report-$records" | sed 's/^/native   validate, report /'
  node bench/web_bench.js "$page" "$data" "$runs" | tee "$work/page-$records"
  native=$(median <"$work/native-$records")
  both=$(paste "$work/native-$records" "$work/report-$records" | awk '{ print $1 + $2 }' | median)
  inpage=$(awk '{ print $2 }' "$work/page-$records" | median)
  total=$(awk '{ print $4 }' "$work/page-$records" | median)
  echo "$records records: native $native s, page $inpage s (x$(ratio "$inpage" "$native")); native with its report $both s," \
       "page Run to verdict $total s (x$(ratio "$total" "$both"); x$(ratio "$total" "$native") of the native run alone)"

  echo "-- memory, -e0 on the same file ($((size / 1048576)) MiB): a fresh page's first run, then a later one"
  node bench/web_bench.js "$page" "$data" 2 pss
  clean=$work/run/clean-$records.csv
  build-bench/bench/kavlo-bench-data "$work/run/spoilt.csv" $((records * 4 / 3 + 4)) csv build-bench/kit quarter >/dev/null
  awk 'NR % 4 != 0' "$work/run/spoilt.csv" | head -n "$records" >"$clean"
  rm -f "$work/run/spoilt.csv"
  echo "-- memory, default switches on a file of $records records that breaks no rule ($(($(wc -c <"$clean") / 1048576)) MiB)"
  node bench/web_bench.js "$page" "$clean" 2 limit pss
  rm -f "$data" "$clean"
done
