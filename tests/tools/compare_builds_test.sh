#!/usr/bin/env bash
# tools/compare_builds.py finds nothing between a build and itself, and finds one byte
# changed in the output of one format, and nothing else.
#   compare_builds_test.sh <python3> <compare_builds.py> <kavlo-validate> <kit dir> <work dir>
set -euo pipefail
python=$1 tool=$2 binary=$3 kit=$4 work=$5
rm -rf "$work"
mkdir -p "$work"

if ! "$python" "$tool" --old "$binary" --new "$binary" --kit "$kit" --quick --work "$work/same" >"$work/same.out"; then
  cat "$work/same.out"
  echo "FAIL: differences between a build and itself"
  exit 1
fi
grep -q '^differences: none$' "$work/same.out"

# A build whose raw output (-r) gets one byte more in the error file.
cat >"$work/altered" <<SCRIPT
#!/usr/bin/env bash
(exec -a kavlo-validate "$binary" "\$@") && status=0 || status=\$?
for arg; do
  if [ "\$arg" = -r ] && [ -f 05046.err ]; then printf x >>05046.err; fi
done
exit \$status
SCRIPT
chmod +x "$work/altered"
if "$python" "$tool" --old "$binary" --new "$work/altered" --kit "$kit" --quick --work "$work/altered-run" \
    >"$work/altered.out"; then
  cat "$work/altered.out"
  echo "FAIL: the changed byte went unnoticed"
  exit 1
fi
report=$work/altered-run/differences.txt
# Every case that differs runs with -r and differs in its error file only.
cases=$(grep -c '^kit' "$report")
[ "$cases" -gt 0 ]
if grep '^kit' "$report" | grep -v -- ' -r\( \|$\)'; then
  echo "FAIL: a case without -r differs"
  exit 1
fi
if grep '^    ' "$report" | grep -v '^    file 05046.err: \|^      '; then
  echo "FAIL: a difference other than in 05046.err"
  exit 1
fi
grep -q "^DIFFERENCES in $cases of " "$work/altered.out"
echo "ok: no difference between a build and itself; $cases cases with -r caught"
