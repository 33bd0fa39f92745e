#!/usr/bin/env bash
# The sample data through LibreOffice Calc, headless, as a person takes a return
# through a spreadsheet, and what kavlo-kit doctor and repair make of each export:
#
#   libreoffice_roundtrip.sh <kavlo-validate> <kavlo-kit> <kit dir> <examples dir> <scratch dir>
#
# - opened with standard columns and saved: the doctor names the lost leading zeros of
#   RECID and INSTID, and repair gives back a file whose error file is the original's,
#   byte for byte;
# - imported with every column as text, with the filter options the guide gives: the
#   export validates as the original does;
# - with a byte-order mark, as UTF-16 and separated by semicolons: the doctor names each.
#
# Exits 77 (skipped) when LibreOffice is not installed. LibreOffice runs with a profile
# of its own in the scratch directory, so that it meets no other instance.
set -u
validate=$1 kit_tool=$2 kit=$3 examples=$4 scratch=$5
soffice=$(command -v soffice || command -v libreoffice) || { echo "SKIP: LibreOffice (soffice) is not installed"; exit 77; }
rm -rf "$scratch" && mkdir -p "$scratch" && cd "$scratch" || exit 1
scratch=$(pwd)

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The filter options of the guide: comma, double quote, UTF-8, from line 1, and for the
# import as text every one of the 65 columns of type 2 (text); the export does not
# quote every text cell and writes cells as they are shown.
standard_import="44,34,76,1"
text_import="44,34,76,1,$(seq -s / 1 65 | sed 's#[0-9][0-9]*#&/2#g')"
csv_export="44,34,76,1,,0,false,true,true"

# calc <import options> <export options> <out dir> <files...>: each file opened and
# saved as CSV in the out dir, under its own name.
calc() {
    local import=$1 export=$2 dir=$3
    shift 3
    mkdir -p "$dir"
    timeout 300 "$soffice" -env:UserInstallation="file://$scratch/profile" --headless --norestore \
        --infilter="CSV:$import" --convert-to "csv:Text - txt - csv (StarCalc):$export" --outdir "$dir" "$@" \
        >"$dir.log" 2>&1
    local file
    for file in "$@"; do
        [ -s "$dir/$(basename "$file")" ] || { cat "$dir.log" >&2; fail "LibreOffice wrote no $dir/$file"; }
    done
}

# run_validate <data file> <dir>: the program over a copy of the file named sample.csv
# (the error file names the data file) beside the kit; leaves <dir>/05046.err.
run_validate() {
    mkdir -p "$2" && cp "$kit"/* "$2"/ && cp "$1" "$2/sample.csv" &&
        (cd "$2" && "$validate" sample.csv -q >run.log 2>&1)
}

same_validation() {  # <data file> <dir> <original's dir>
    run_validate "$1" "$2"
    cmp -s "$2/05046.err" "$3/05046.err" || { diff "$3/05046.err" "$2/05046.err" >&2; fail "$1 does not validate as the original"; }
}

doctor_says() {  # <data file> <text the doctor must print>
    "$kit_tool" doctor "$1" --kit "$kit" >"$1.doctor" 2>&1
    local status=$?
    [ $status -eq 1 ] || fail "doctor $1: exit status $status, expected 1"
    grep -q -- "$2" "$1.doctor" || { cat "$1.doctor" >&2; fail "doctor $1 does not say: $2"; }
}

cp "$examples/sample.csv" sample.csv
run_validate sample.csv original
# Line 32 of the sample holds SALARY 25500, short before any spreadsheet: after one it
# reads as line 33's 025500 does, and no repair can tell the two apart. The repair's
# round trip takes the sample without it; the doctor names it in the original.
doctor_says sample.csv 'SALARY: 1 value, such as 25500 for 025500 (line 32)'
sed 32d sample.csv >trimmed.csv
run_validate trimmed.csv trimmed-original

# Standard columns: the zeros go, the doctor names them, the repair puts them back.
calc "$standard_import" "$csv_export" standard sample.csv trimmed.csv
doctor_says standard/sample.csv 'Leading zeros lost in'
doctor_says standard/sample.csv 'RECID: [0-9]* values, such as 5046 for 05046'
doctor_says standard/sample.csv 'INSTID: [0-9]* values, such as 107 for 0107'
"$kit_tool" repair standard/trimmed.csv standard/repaired.csv --kit "$kit" >standard/repair.log 2>&1 ||
    { cat standard/repair.log >&2; fail "repair of the standard-columns export: exit status $?"; }
same_validation standard/repaired.csv standard-repaired trimmed-original

# Every column as text: nothing changes.
calc "$text_import" "$csv_export" text sample.csv
same_validation text/sample.csv text-columns original

# A byte-order mark, as "CSV UTF-8" writes it (LibreOffice 7.4 writes none), UTF-16 and
# semicolons: each named; the first two mended back to the original.
{ printf '\357\273\277' && cat text/sample.csv; } >text/bom.csv
doctor_says text/bom.csv 'A byte-order mark (UTF-8) before the first record'
calc "$text_import" "${csv_export/,76,/,65535,}" utf16 sample.csv
doctor_says utf16/sample.csv 'The file is UTF-16 (little-endian) text, with a byte-order mark'
calc "$text_import" "${csv_export/44,/59,}" semicolons sample.csv
doctor_says semicolons/sample.csv 'The file is separated by semicolons, not commas'
for file in text/bom.csv utf16/sample.csv; do
    "$kit_tool" repair "$file" "$file.repaired" --kit "$kit" >"$file.repair" 2>&1
    same_validation "$file.repaired" "${file%%/*}-repaired" original
done

[ "$failures" -eq 0 ] || exit 1
echo "PASS: the sample through LibreOffice $("$soffice" --version 2>/dev/null | awk '{print $2; exit}'), both ways"
