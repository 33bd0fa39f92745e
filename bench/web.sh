#!/bin/sh
# The page against the native program on the same files: builds the bench preset (the
# native program and the data generator, Release) and the web preset's page, writes a
# comma-separated file of each size (a quarter of the records faulty) and times
#   native:  kavlo-validate <file> -e0, in a copy of the sample kit (its elapsed time)
#   page:    the same run in headless Chromium from file:// (bench/web_bench.js): the
#            program's own run in the worker, and press of Run to verdict with the report
# each several times, and prints every run and the medians, with the ratio of the
# page's run to the native one. Needs chromium and tests/web's npm packages (npm ci).
#
#   bench/web.sh [records...]      default: 200000 1000000
#   RUNS=5 bench/web.sh 200000
set -e
cd "$(dirname "$0")/.."
runs=${RUNS:-5}
[ $# -gt 0 ] || set -- 200000 1000000

cmake --preset bench >/dev/null
cmake --build --preset bench --target kavlo-validate kavlo-bench-data kit >/dev/null
cmake --preset web >/dev/null
cmake --build --preset web --target web_page >/dev/null

work=build-bench/web-bench
rm -rf "$work"
mkdir -p "$work/run"
cp build-bench/kit/* "$work/run/"
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for records in "$@"; do
  data=$work/run/data-$records.csv
  build-bench/bench/kavlo-bench-data "$data" "$records" csv build-bench/kit quarter >/dev/null
  size=$(wc -c <"$data")
  echo "== $records records, $size bytes"
  : >"$work/native-$records"
  i=0
  while [ $i -lt "$runs" ]; do
    start=$(date +%s.%N)
    (cd "$work/run" && ../../kavlo-validate "data-$records.csv" -e0 >/dev/null 2>&1) || true
    end=$(date +%s.%N)
    echo "$start $end" | awk '{ printf "%.3f\n", $2 - $1 }' >>"$work/native-$records"
    i=$((i + 1))
  done
  sed 's/^/native   /' "$work/native-$records"
  node bench/web_bench.js build-web/kavlo-validate.html "$data" "$runs" | tee "$work/page-$records"
  native=$(median <"$work/native-$records")
  page=$(awk '{ print $2 }' "$work/page-$records" | median)
  total=$(awk '{ print $4 }' "$work/page-$records" | median)
  peak=$(awk '{ print $6 }' "$work/page-$records" | median)
  echo "$records records: native $native s, page $page s (x$(echo "$page $native" | awk '{ printf "%.2f", $1 / $2 }')), " \
       "page with its report $total s (x$(echo "$total $native" | awk '{ printf "%.2f", $1 / $2 }')), peak +$peak MiB" \
       "over a file of $((size / 1048576)) MiB"
  rm -f "$data"
done
