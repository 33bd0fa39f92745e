#!/bin/sh
# Builds kavlo-report and its benchmark (preset "bench", Release, in build-bench/) and
# measures the report of a 1,000,000-line error file in two forms against the budget
# of 2 seconds and 200 MiB. Arguments go to kavlo-report-bench, for example:
#   bench/report.sh --lines=5000000
set -e
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench --target kavlo-report-bench kavlo-report kit >/dev/null
exec build-bench/bench/kavlo-report-bench "$@"
