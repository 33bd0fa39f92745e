#!/bin/sh
# Builds the bench preset (Release, in build-bench/) and runs bench/goals.py, the goal
# table: whole runs of kavlo-validate against a naive read-and-split, cat of the file and
# a plain write of the same bytes, with 1 to all threads. Arguments go to goals.py:
#   bench/goals.sh                      1,000,000 records, 5 rounds
#   bench/goals.sh --quick              100,000 records, 1 round
#   bench/goals.sh --rounds=9 --threads=1,2,4,8,12
set -e
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench --target kavlo-validate kavlo-bench-data kavlo-naive-split kit >/dev/null
exec python3 bench/goals.py "$@"
