#!/usr/bin/env bash
# Tests of the kit tool on the bundled kit and on broken copies of it.
#
#   kavlo_kit_test.sh <case> <kavlo-kit> <kit source dir> <built kit dir> <scratch dir> [emulator...]
#
# Each case works in its own scratch directory and compares what the tool writes on
# standard error, line for line, with what it must write. A cross build names the
# emulator that runs the tool (wine); a Windows program ends its console lines with
# CR LF, so there every line must end so, and is then compared without its CR.
set -u
case_name=$1 tool=$2 kit_source=$3 kit_built=$4
scratch=$5/$case_name
shift 5
emulator=("$@")
rm -rf "$scratch" && mkdir -p "$scratch" || exit 1

fail() { echo "FAIL ($case_name): $*" >&2; exit 1; }

# Runs the tool; leaves its status in $status and its output in $scratch/.out, .err.
run() {
    "${emulator[@]}" "$tool" "$@" >"$scratch/.out" 2>"$scratch/.err"
    status=$?
    [ ${#emulator[@]} -eq 0 ] && return
    local f
    for f in "$scratch/.out" "$scratch/.err"; do
        if grep -q -v $'\r$' "$f"; then fail "a line of $f does not end with CR LF"; fi
        sed -i 's/\r$//' "$f"
    done
}

expect_status() { [ "$status" = "$1" ] || { cat "$scratch/.err" >&2; fail "exit status $status, expected $1"; }; }

expect_stderr() {  # the lines it must hold; none for an empty standard error
    if [ $# -gt 0 ]; then printf '%s\n' "$@"; fi >"$scratch/.want"
    diff -u "$scratch/.want" "$scratch/.err" >&2 || fail "standard error differs"
}

# A copy of the built kit (with 05046.bin) in $scratch/kit.
copy_kit() {
    mkdir -p "$scratch/kit" && cp "$kit_built"/* "$scratch/kit/"
}

prepend() {  # file, lines...
    local file=$1; shift
    { printf '%s\n' "$@"; cat "$file"; } >"$file.new" && mv "$file.new" "$file"
}

line_count() { wc -l <"$1" | tr -d ' '; }
line_of() { grep -n "$2" "$1" | head -1 | cut -d: -f1; }  # file, pattern

# The texts of a short-text source, "rule text" per line, without comments.
source_entries() { grep -v -e '^#' -e '^[[:space:]]*$' "$1"; }

be32() {
    printf "\\x$(printf %02x $(($1 >> 24 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))"
    printf "\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 & 255)))"
}

# Writes a 05046.bin from "rule text" lines on standard input, independently of the
# tool: N, the N rule numbers, then each text NUL-padded to 32 bytes.
write_bin() {
    local rules=() texts=() rule text
    while IFS= read -r line; do
        rules+=("${line%% *}")
        texts+=("${line#* }")
    done
    {
        be32 ${#rules[@]}
        for rule in "${rules[@]}"; do be32 "$rule"; done
        for text in "${texts[@]}"; do
            printf '%s' "$text"
            head -c $((32 - ${#text})) /dev/zero
        done
    } >"$1"
}

case $case_name in
check_bundled)
    run check "$kit_built"
    expect_status 0
    expect_stderr
    grep -q "is complete (.* valid entries, .* outward postcodes, .* subject codes, 300 rules)" "$scratch/.out" || fail "no summary"
    run check "$kit_source"  # the source form: short_texts.txt instead of 05046.bin
    expect_status 0
    ;;
check_crlf)
    copy_kit
    for f in 05046va.csv postcode.csv subjcode.csv 05046rl.csv; do sed -i 's/$/\r/' "$scratch/kit/$f"; done
    run check "$scratch/kit"
    expect_status 0
    expect_stderr
    ;;
check_broken_lists)
    copy_kit
    k=$scratch/kit
    # Found in different passes over the file, reported in line order.
    prepend "$k/05046va.csv" 'SOCTRACK,11100,misspelt name' 'METHOD,7' 'METHOD, 4,space before the code' \
        'EMPCIR,"01"x,quote inside' 'MODSTUDY,,no code'
    sed -i '/^APRJAN,/d; /^SIC2007,/d' "$k/05046va.csv"
    prepend "$k/postcode.csv" ''
    prepend "$k/subjcode.csv" 'SUBJCODE,"A1"00,quote inside'
    run check "$k"
    expect_status 1
    expect_stderr \
        '05046va.csv:1: "SOCTRACK" is not the name of a field' \
        '05046va.csv:2: fewer than three columns (name, code, description)' \
        '05046va.csv:3: the code " 4" has a space before or after it' \
        '05046va.csv:4: malformed quotes: a closing double quote must end its column' \
        '05046va.csv:5: the code (column 2) is empty' \
        '05046va.csv: no code for field 57 APRJAN, whose rules look values up in its list' \
        '05046va.csv: no code for field 65 SIC2007, whose rules look values up in its list' \
        'postcode.csv:1: fewer than three columns (name, code, description)' \
        'subjcode.csv:1: malformed quotes: a closing double quote must end its column' \
        "kavlo-kit: 9 problem(s) in the kit in $k"
    ;;
check_missing_files)
    copy_kit
    k=$scratch/kit
    rm "$k/subjcode.csv" "$k/05046rl.csv" "$k/05046.bin"
    : >"$k/postcode.csv"
    run check "$k"
    expect_status 1
    expect_stderr \
        'postcode.csv: holds no outward code, so no postcode of LOCEMP can pass' \
        'subjcode.csv: missing or cannot be opened' \
        '05046.bin: missing, and no short_texts.txt to build it from' \
        '05046rl.csv: missing or cannot be opened' \
        "kavlo-kit: 4 problem(s) in the kit in $k"
    run check "$scratch/nowhere"
    expect_status 1
    expect_stderr "kavlo-kit: $scratch/nowhere is not a directory"
    ;;
check_broken_texts)
    copy_kit
    k=$scratch/kit
    # 05046.bin: 33341 renumbered to a rule that does not exist, 33340 with an empty
    # text, 33331 listed a second time.
    source_entries "$kit_source/short_texts.txt" |
        sed -e 's/^33341 /33999 /' -e 's/^33340 .*/33340 /' -e '$a 33331 Listed again' | write_bin "$k/05046.bin"
    # 05046rl.csv: 33332 missing, and lines that the program cannot use.
    rl=$k/05046rl.csv
    sed -i -e '/^33332,/d' -e '1a 33337,5,EMPCIR,Error,no quotes' "$rl"
    n=$(line_count "$rl")
    printf '%s\n' 'Note,,,,"not a rule"' '33338,6,MODSTUDY' '33339,6,MODSTUDY,Error,""' \
        '99999,1,RECID,Error,"no such rule"' '33331,4,METHOD,Error,"listed again"' >>"$rl"
    first=$(line_of "$rl" '^33331,')
    run check "$k"
    expect_status 1
    expect_stderr \
        '05046.bin: entry 17: rule 33999 is not a rule of the rule table' \
        '05046.bin: entry 301: rule 33331 is listed again; its first text is used' \
        '05046.bin: empty short text for rule 33340 (field 6 MODSTUDY)' \
        '05046.bin: no short text for rule 33341 (field 6 MODSTUDY)' \
        '05046rl.csv:2: the long text (fifth column) must be enclosed in double quotes' \
        "05046rl.csv:$((n + 1)): does not start with a rule number" \
        "05046rl.csv:$((n + 2)): fewer than five columns: the long text follows the fourth comma" \
        "05046rl.csv:$((n + 3)): the long text of rule 33339 is empty" \
        "05046rl.csv:$((n + 4)): rule 99999 is not a rule of the rule table" \
        "05046rl.csv:$((n + 5)): rule 33331 is listed again (first on line $first)" \
        '05046rl.csv: no long text for rule 33332 (field 4 METHOD)' \
        "kavlo-kit: 11 problem(s) in the kit in $k"
    # A 05046.bin cut short is reported once, not as 300 missing texts.
    head -c 1000 "$kit_built/05046.bin" >"$k/05046.bin"
    cp "$kit_built/05046rl.csv" "$k/"
    run check "$k"
    expect_status 1
    expect_stderr '05046.bin: announces 300 texts but is only 1000 bytes long' \
        "kavlo-kit: 1 problem(s) in the kit in $k"
    ;;
check_source_kit)
    mkdir -p "$scratch/kit" && cp "$kit_source"/* "$scratch/kit/"
    src=$scratch/kit/short_texts.txt
    sed -i 's/^33332 .*/33332 A text that is thirty-three bytes/' "$src"
    run check "$scratch/kit"
    expect_status 1
    expect_stderr \
        "short_texts.txt:$(line_of "$src" '^33332 '): the text of rule 33332 is 33 bytes long; at most 32 fit in 05046.bin" \
        "kavlo-kit: 1 problem(s) in the kit in $scratch/kit"
    ;;
build_bin_layout)
    run build-bin "$kit_source/short_texts.txt" "$scratch/05046.bin"
    expect_status 0
    expect_stderr
    grep -qx "kavlo-kit: wrote 300 short texts to $scratch/05046.bin" "$scratch/.out" || fail "no summary"
    source_entries "$kit_source/short_texts.txt" | write_bin "$scratch/expected.bin"
    [ "$(stat -c %s "$scratch/05046.bin")" = $((4 + 300 * 36)) ] || fail "wrong size"
    cmp "$scratch/expected.bin" "$scratch/05046.bin" || fail "05046.bin differs from its layout"
    # A text of exactly 32 bytes is kept whole, with no terminator.
    src=$scratch/texts.txt
    sed 's/^33332 .*/33332 Exactly thirty-two bytes of text/' "$kit_source/short_texts.txt" >"$src"
    run build-bin "$src" "$scratch/32.bin"
    expect_status 0
    source_entries "$src" | write_bin "$scratch/expected32.bin"
    cmp "$scratch/expected32.bin" "$scratch/32.bin" || fail "a 32-byte text is not kept whole"
    ;;
build_bin_refuses)
    src=$scratch/texts.txt
    sed -e 's/^33332 .*/33332 A text that is thirty-three bytes/' -e '/^33337 /d' \
        "$kit_source/short_texts.txt" >"$src"
    printf '%s\n' '33332 Listed again' '33999 No such rule' '3333x Not a number' '33331' >>"$src"
    n=$(line_count "$src")
    long=$(line_of "$src" '^33332 ')
    first31=$(line_of "$src" '^33331 ')
    run build-bin "$src" "$scratch/05046.bin"
    expect_status 1
    expect_stderr \
        "$src:$long: the text of rule 33332 is 33 bytes long; at most 32 fit in 05046.bin" \
        "$src:$((n - 3)): rule 33332 is listed again (first on line $long)" \
        "$src:$((n - 2)): rule 33999 is not a rule of the rule table" \
        "$src:$((n - 1)): expected a rule number, one space and the text" \
        "$src:$n: the text of rule 33331 is empty" \
        "$src:$n: rule 33331 is listed again (first on line $first31)" \
        "$src: no short text for rule 33337 (field 5 EMPCIR)" \
        "kavlo-kit: 7 problem(s) in $src; $scratch/05046.bin not written"
    [ ! -e "$scratch/05046.bin" ] || fail "05046.bin was written"
    run build-bin "$scratch/none.txt" "$scratch/05046.bin"
    expect_status 1
    run build-bin "$src"
    expect_status 2
    ;;
fields_reference)
    run fields
    expect_status 0
    expect_stderr
    rows=$scratch/rows
    grep '^| [0-9]' "$scratch/.out" >"$rows"
    [ "$(line_count "$rows")" = 65 ] || fail "not 65 field rows"
    # The fields follow one another from column 1 to 292, in number order.
    awk -F' [|] ' '{ if ($1 != "| " NR || $4 != end + 1 || $5 != $4 + $3 - 1) exit 1; end = $5 }
                   END { if (end != 292) exit 1 }' "$rows" || fail "the columns do not tile a 292-character record"
    grep -qxF '| 5 | EMPCIR | 2 | 24 | 25 | XX | 33333, 33334, 33336, 33337 |' "$rows" || fail "EMPCIR row"
    grep -qxF '| 14 | SALARY | 6 | 166 | 171 | XXXXXX | 33490, 33491, 33492, 33493, 33501, 33285 (w), 33286 (w), 33502 (w) |' \
        "$rows" || fail "SALARY row"
    grep -qxF '| 65 | SIC2007 | 4 | 289 | 292 | XXXX | 33666, 33667, 33668, 33669, 33670 |' "$rows" || fail "SIC2007 row"
    # Every rule of the rule table once, 15 of them warnings.
    rules=$(cut -d'|' -f8 "$rows" | tr ',' '\n' | sed 's/^ *//; s/ *$//' | grep -v '^$')
    [ "$(echo "$rules" | wc -l)" = 300 ] || fail "not 300 rules"
    [ "$(echo "$rules" | sed 's/ (w)//' | sort -u | wc -l)" = 300 ] || fail "a rule listed twice"
    [ "$(echo "$rules" | grep -c ' (w)$')" = 15 ] || fail "not 15 warnings"
    ;;
build_bin_over_source)
    # Never over its own source, by its own name or another: the source stays as it was.
    src=$scratch/texts.txt
    cp "$kit_source/short_texts.txt" "$src"
    run build-bin "$src" "$src"
    expect_status 1
    expect_stderr "kavlo-kit: will not write 05046.bin over $src: that is the source, which it reads"
    run build-bin "$src" "$scratch/../$case_name/texts.txt"
    expect_status 1
    cmp -s "$src" "$kit_source/short_texts.txt" || fail "the source was changed"
    # Written through a temporary beside it: an old 05046.bin is replaced whole, and
    # nothing else is left in the directory.
    echo old >"$scratch/05046.bin"
    run build-bin "$src" "$scratch/05046.bin"
    expect_status 0
    [ "$(stat -c %s "$scratch/05046.bin")" = $((4 + 300 * 36)) ] || fail "05046.bin not replaced whole"
    [ "$(ls "$scratch" | sort | tr '\n' ' ')" = "05046.bin texts.txt " ] || fail "left behind: $(ls "$scratch")"
    mkdir "$scratch/dir.bin"
    run build-bin "$src" "$scratch/dir.bin"
    expect_status 1
    expect_stderr "kavlo-kit: cannot write $scratch/dir.bin: is a directory"
    ;;
hostile_kits)
    # Links, loops, directories and FIFOs in a kit end in one message each, at once.
    # (Not under an emulator: these are the host's own kinds of file.)
    [ ${#emulator[@]} -eq 0 ] || { echo "PASS ($case_name: not under an emulator)"; exit 0; }
    copy_kit
    k=$scratch/kit
    rm "$k/05046.bin" && ln -s 05046.bin "$k/05046.bin"
    rm "$k/postcode.csv" && mkfifo "$k/postcode.csv"
    rm "$k/subjcode.csv" && mkdir "$k/subjcode.csv"
    run_timed() { timeout 30 "$tool" "$@" >"$scratch/.out" 2>"$scratch/.err"; status=$?; }
    run_timed check "$k"
    expect_status 1
    expect_stderr \
        'postcode.csv: is not a regular file (a device, a FIFO or a socket)' \
        'subjcode.csv: is a directory' \
        '05046.bin: cannot be reached: Too many levels of symbolic links' \
        "kavlo-kit: 3 problem(s) in the kit in $k"
    ln -s "$scratch/loop" "$scratch/loop"
    run check "$scratch/loop"
    expect_status 1
    expect_stderr "kavlo-kit: $scratch/loop cannot be reached: Too many levels of symbolic links"
    long=$(printf 'a%.0s' $(seq 5000))
    run check "$long"
    expect_status 1
    expect_stderr "kavlo-kit: $long cannot be reached: File name too long"
    run_timed build-bin "$k/postcode.csv" "$scratch/out.bin"
    expect_status 1
    [ ! -e "$scratch/out.bin" ] || fail "out.bin written"
    run_timed rules "$k"
    expect_status 1
    expect_stderr "kavlo-kit: 05046.bin: cannot be reached: Too many levels of symbolic links (in the kit in $k)"
    ;;
rules_reference)
    # Every rule once, in number order, with its field, severity and both texts; the
    # same from the source kit and the built one, and each row as explain gives it.
    run rules "$kit_built"
    expect_status 0
    expect_stderr
    cp "$scratch/.out" "$scratch/built.md"
    run rules "$kit_source"
    expect_status 0
    cmp -s "$scratch/.out" "$scratch/built.md" || fail "the source kit and the built kit give other references"
    rows=$scratch/rows
    grep '^| [0-9]' "$scratch/.out" >"$rows"
    [ "$(line_count "$rows")" = 300 ] || fail "not 300 rule rows"
    cut -d'|' -f2 "$rows" | tr -d ' ' >"$scratch/numbers"
    sort -n "$scratch/numbers" | cmp -s - "$scratch/numbers" || fail "not in number order"
    [ "$(grep -c '| Warning (9) |' "$rows")" = 15 ] || fail "not 15 warnings"
    grep -q '(none)' "$rows" && fail "a rule without a text in the sample kit"
    grep -qF "| 33332 | 4 METHOD | Error (99) | Not a valid code | METHOD (the survey method) holds a code" "$rows" ||
        fail "the row of 33332"
    # A kit without its long texts: refused, by name.
    copy_kit
    rm "$scratch/kit/05046rl.csv"
    run rules "$scratch/kit"
    expect_status 1
    expect_stderr "kavlo-kit: 05046rl.csv: missing or cannot be opened (in the kit in $scratch/kit)"
    run rules "$scratch/nowhere"
    expect_status 1
    ;;
explain_rule)
    copy_kit
    cd "$scratch/kit" || fail "no kit"
    run explain 033286  # as error lines write it, from the current directory
    expect_status 0
    expect_stderr
    printf '%s\n' 'Rule 33286 (033286 in error lines)' 'Field:      14 SALARY, rule 7 of 8 in the order tried' \
        'Severity:   Warning (9)' 'Short text: Not rounded to nearest 001000' \
        "Long text:  $(grep '^33286,' 05046rl.csv | sed 's/^[^,]*,[^,]*,[^,]*,[^,]*,"//; s/"\r*$//')" >"$scratch/.want"
    diff -u "$scratch/.want" "$scratch/.out" >&2 || fail "explain 033286"
    run explain 33332 "$kit_source"
    expect_status 0
    grep -qx 'Field:      4 METHOD, rule 2 of 2 in the order tried' "$scratch/.out" || fail "explain 33332"
    run explain 12345
    expect_status 1
    expect_stderr "kavlo-kit: 12345 is not a rule of the collection: its rules are numbered 33285 to 33670 (300 rules)"
    run explain 33284
    expect_status 1
    run explain 3333x
    expect_status 2
    grep -q '"3333x" is not a rule number' "$scratch/.err" || fail "no message for 3333x"
    ;;
*)
    fail "no such case"
    ;;
esac
echo "PASS ($case_name)"
