#!/bin/bash
# Whole runs of the program in the hostile conditions that a test inside one process
# cannot make: two runs at once in one directory, a full device as standard output, a
# file-size limit, an address-space limit. Each subtest works in a fresh directory
# holding the sample kit and the examples.
# usage: hostile_runs.sh SUBTEST KAVLO_VALIDATE KIT_DIR EXAMPLES_DIR SCRATCH_DIR
set -u
subtest=$1 V=$2 KIT=$3 EXAMPLES=$4 SCRATCH=$5
W="$SCRATCH/$subtest"
rm -rf "$W" && mkdir -p "$W" && cp "$KIT"/* "$EXAMPLES"/* "$W"/ && cd "$W" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The information file of one run alone, without its clock keys, sorted.
keys_of() { grep -v -e Seconds -e '^$' "$1" | tr -d '\r' | sort; }

case $subtest in
concurrent)
  # Two runs at once over many rounds, started a little apart so that they sometimes
  # overlap and sometimes not. A run either ends as a run of its own (0 or 1) or says
  # that the other holds the directory's information file (status 255), and then
  # touches nothing. Whenever a run ends 0 or 1 and the other did not, the
  # information file and the error file are its own; when both end 0 or 1, they are
  # one run's whole, never a mixture.
  python3 - <<'P'
lines = open('sample.csv', 'rb').read().splitlines(keepends=True)
open('a.csv', 'wb').write(b''.join(lines * 40))
open('b.csv', 'wb').write(b''.join(lines[:1] * 2000))
P
  for f in a b; do
    "$V" $f.csv -q -e0 >/dev/null 2>&1
    keys_of 05046.INF | grep -v Arg > $f.keys; cp 05046.err $f.err
  done
  rounds=${ROUNDS:-40} overlapped=0
  for i in $(seq "$rounds"); do
    rm -f 05046.INF 05046.err
    "$V" a.csv -q -e0 >/dev/null 2>a.stderr & p1=$!
    sleep 0.0$((RANDOM % 3))
    "$V" b.csv -q -e0 >/dev/null 2>b.stderr & p2=$!
    wait $p1; r1=$?; wait $p2; r2=$?
    ls 05046.INF.lock *.tmp >/dev/null 2>&1 && fail "round $i: a claim or a temporary file was left behind"
    for r in "a $r1" "b $r2"; do
      set -- $r
      case $2 in
        0|1) ;;
        255) grep -q "Can't write: 05046.INF is in use by another run" $1.stderr ||
               fail "round $i: run $1 ended 255 without saying why: $(cat $1.stderr)";;
        *) fail "round $i: run $1 ended with status $2";;
      esac
    done
    [ -e 05046.INF ] || { fail "round $i: no information file"; continue; }
    got=$(keys_of 05046.INF | grep -v Arg)
    if [ "$got" = "$(cat a.keys)" ]; then owner=a; elif [ "$got" = "$(cat b.keys)" ]; then owner=b; else
      fail "round $i: the information file is neither run's"; continue; fi
    cmp -s 05046.err $owner.err || fail "round $i: the error file is not run $owner's, as its information file is"
    grep -q "Arg001=$owner.csv" 05046.INF || fail "round $i: run $owner's counts with another run's arguments"
    [ $owner = a ] && [ $r1 -gt 1 ] && fail "round $i: the file is run a's, which failed"
    [ $owner = b ] && [ $r2 -gt 1 ] && fail "round $i: the file is run b's, which failed"
    overlapped=$(( overlapped + (r1 > 1 || r2 > 1) ))
  done
  echo "$rounds rounds, $overlapped of them with one run refused"
  ;;
console_full)
  # Standard output on a full device: the summary is lost, and the run says so.
  "$V" sample.csv >/dev/full 2>err.txt; status=$?
  [ $status = 255 ] || fail "standard output on /dev/full: status $status"
  grep -q "^Can't write: standard output$" err.txt || fail "no message: $(cat err.txt)"
  # Standard error in a person's run, and in automated mode.
  "$V" sample.csv -q >/dev/null 2>/dev/full; status=$?
  [ $status = 255 ] || fail "standard error on /dev/full: status $status"
  "$V" sample.csv -f3 -orec.out 2>/dev/full; status=$?
  [ $status = 4 ] || fail "automated standard error on /dev/full: status $status"
  grep -q "InternalError=IERR_FINPUT" 00000003.INF || fail "no InternalError in 00000003.INF"
  ;;
file_size_limit)
  # A write beyond the file-size limit fails as a full disk does: no SIGXFSZ.
  python3 -c "open('big.csv', 'wb').write(open('sample.csv', 'rb').read() * 2000)"
  (ulimit -f 100; exec "$V" big.csv -f2 -orec.out -e0 2>/dev/null); status=$?
  [ $status = 4 ] || fail "automated under ulimit -f 100: status $status"
  grep -q "InternalError=IERR_FINPUT" 00000002.INF || fail "no InternalError in 00000002.INF"
  (ulimit -f 100; exec "$V" big.csv -v -e0 >/dev/null 2>err.txt); status=$?
  [ $status = 255 ] || fail "person run under ulimit -f 100: status $status"
  grep -q "^Can't write: 05046.err$" err.txt || fail "no message: $(cat err.txt)"
  ;;
memory_limits)
  # Every address-space limit from the least the program starts in up: the run ends
  # as it should or as internal error 6, never by a signal (an abort is 134).
  low=2000
  while (ulimit -v $low; exec "$V" >/dev/null 2>&1); [ $? = 127 ]; do low=$((low + 100)); done
  seen=""
  for mode in "-f2 -orec.out" "-q"; do
    for v in $(seq $((low - 100)) 6 $((low + 1500))); do
      (ulimit -v $v; exec "$V" sample.csv $mode >/dev/null 2>err.txt); status=$?
      case $status in
        0|6|127|255) ;;
        *) fail "ulimit -v $v, $mode: status $status $(head -c 200 err.txt)";;
      esac
      seen="$seen $status"
    done
  done
  # The same with the main loop's worker threads forced on, up to the limits where
  # some of them and their blocks can be had: where they cannot, the run takes the
  # one-thread road and ends as it does there.
  KAVLO_THREADS=1 "$V" sample.csv -q >/dev/null 2>&1; cp 05046.err one_thread.err
  for v in $(seq $low 1500 $((low + 90000))); do
    (ulimit -v $v; KAVLO_THREADS=8 KAVLO_BLOCK_LINES=3 exec "$V" sample.csv -q >/dev/null 2>err.txt); status=$?
    case $status in
      0) cmp -s 05046.err one_thread.err || fail "ulimit -v $v, threads: the error file differs";;
      6|127|255) ;;
      *) fail "ulimit -v $v, threads: status $status $(head -c 200 err.txt)";;
    esac
    seen="$seen $status"
  done
  echo "statuses seen:$(echo $seen | tr ' ' '\n' | sort | uniq -c | tr '\n' ' ')"
  ;;
*) echo "unknown subtest $subtest"; exit 2;;
esac
[ $failures = 0 ] || { echo "$failures failures"; exit 1; }
echo "ok"
