#!/bin/sh
# Builds the benchmarks (preset "bench", Release, in build-bench/) and runs them.
# Arguments go to kavlo-bench, for example:
#   bench/run.sh                          200000 records, the sample kit
#   bench/run.sh --kit=fixture            the kit the benchmark's valid record is made for
#   bench/run.sh --kit=realistic          a kit of a real coding manual's size
#   bench/run.sh --records=1000000        a million records a file
#   bench/run.sh --records=20000 --benchmark_repetitions=3
# The table at the end gives records per second, the time relative to the
# read-and-split floor, and the peak memory of each case.
set -e
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench --target kavlo-bench kavlo-bench-data kit >/dev/null
exec build-bench/bench/kavlo-bench "$@"
