#!/usr/bin/env python3
"""Compares two builds of kavlo-validate over generated data files, byte for byte.

    tools/compare_builds.py --old OLD_BINARY --new NEW_BINARY --kit KITDIR [--kit KITDIR2 ...]
                            [--new-env NAME=VALUE[,NAME=VALUE...] ...]
                            [--work DIR] [--quick] [--jobs N] [--show N] [--keep]

For each kit it writes data files of its own, the same on every run (seeded): clean
records, faulty records breaking many rules, records holding long and quoted values,
every kind of data structure error, lines at and over the read limit, NUL bytes and
every kind of line end, in comma-separated, fixed-length (-tf) and tab-separated (-tt)
layout. Both builds then run over each file under many switch sets, each run in a fresh
scratch directory with the kit laid in, and everything a run shows is compared:
standard output, standard error, the exit status, and every file the run created,
changed or deleted (names and bytes). Only time-dependent values are masked: the
SecondsElapsed= and SecondsPerRecord= values of an information file and the
"N seconds elapsed. N records/second." line.

Each --new-env runs the new build once more over every case with those variables set
in its environment (the old build runs without them), and compares each run with the
old build's: for example KAVLO_THREADS=1, and KAVLO_THREADS=4,KAVLO_BLOCK_LINES=7 for
the main loop's worker threads forced on with blocks of seven lines.

A kit is a directory holding 05046va.csv, postcode.csv, subjcode.csv, 05046rl.csv and
05046.bin. DIR1:DIR2 takes each of these files from the first directory that has it,
for example tests/kit:build/tests/kit (the fixture kit with its built 05046.bin).

The summary gives the cases run (data files x switch sets), the files compared, and
every difference with the first differing bytes; the run directories of the cases that
differ are kept under WORK/runs/ and every difference is written in full to
WORK/differences.txt. Exit status: 0 when nothing differs, 1 when anything does, 2 for
a bad command line. --quick runs a small subset (a few seconds) for use during work.
"""
import argparse
import concurrent.futures
import csv
import io
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_examples as ex  # noqa: E402  (the sample records, valid with the sample kit)

PROGRAM_NAME = 'kavlo-validate'  # argv[0] of every run, so that both builds print the same
KIT_FILES = ('05046va.csv', 'postcode.csv', 'subjcode.csv', '05046rl.csv', '05046.bin')
RUN_TIMEOUT = 120
MAX_JOBS = 4

FIELDS = ex.FIELDS
NAMES = ex.NAMES
WIDTH = dict(FIELDS)
INDEX = {name: i for i, name in enumerate(NAMES)}
FREE_TEXT = ('MAKEDO', 'JOBTITLE', 'EMPNAME')
GOVERNING = ('METHOD', 'EMPCIR', 'MODSTUDY')
# X codes of the fields that have no list to show them.
X_LENGTH = {'MAKEDO': 4, 'JOBTITLE': 4, 'EMPNAME': 4, 'SIC': 4, 'SALARY': 6, 'LOCEMP': 8, 'SIC2007': 4}


# ---------------------------------------------------------------- the kits

def _sample_rule_rows():
    """The rule file of the sample kit beside this tool: which rules belong to which field."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'kit', '05046rl.csv')
    try:
        with open(path, encoding='latin-1') as f:
            return [row for row in csv.reader(f) if len(row) >= 3]
    except OSError:
        return []


SAMPLE_RULE_ROWS = _sample_rule_rows()


class Kit:
    def __init__(self, directories, number):
        self.directories = directories
        self.name = 'kit%d' % number
        self.files = {}
        for name in KIT_FILES:
            for directory in directories.split(os.pathsep):
                path = os.path.join(directory, name)
                if os.path.isfile(path):
                    with open(path, 'rb') as f:
                        self.files[name] = f.read()
                    break
        self.missing = [name for name in KIT_FILES if name not in self.files]
        self.codes = {}
        for row in self._rows('05046va.csv'):
            self.codes.setdefault(row[0], []).append(row[1])
        self.code_sets = {field: set(codes) for field, codes in self.codes.items()}
        self.postcodes = [row[1] for row in self._rows('postcode.csv')]
        self.postcode_set = set(self.postcodes)
        self.rules_by_field = {}
        for row in self._rows('05046rl.csv'):
            if row[0].isdigit() and row[1].isdigit():
                self.rules_by_field.setdefault(int(row[1]), []).append(row[0])
        if not self.rules_by_field:  # a kit whose rule file does not name the fields
            for row in SAMPLE_RULE_ROWS:
                if row[0].isdigit() and row[1].isdigit():
                    self.rules_by_field.setdefault(int(row[1]), []).append(row[0])
        self.rules = [rule for field in sorted(self.rules_by_field) for rule in self.rules_by_field[field]]
        self.institution = next((c for c in self.codes.get('INSTID', []) if len(c) == 4), '1234')
        self.x_length = dict(X_LENGTH)
        self.x_length.update({field: len(c) for field, codes in self.codes.items() for c in codes
                              if c and set(c) == {'X'}})

    def _rows(self, name):
        """The rows of three columns or more of a list file of the kit."""
        text = self.files.get(name, b'').decode('latin-1')
        return [row for row in csv.reader(io.StringIO(text)) if len(row) >= 3]


# ---------------------------------------------------------------- records

def csv_line(values, quote_all=False):
    if quote_all:
        return ','.join('"%s"' % v for v in values)
    return ex.csv_line(values)


def fixed_line(values):
    return ''.join(v.ljust(w)[:w] for v, (_, w) in zip(values, FIELDS))


def tab_line(values):
    return '\t'.join(values)


class Records:
    """Records made with one kit's codes: the valid stories of the sample data, adapted
    where the kit lacks a code, and faulty variants of them."""

    def __init__(self, kit):
        self.kit = kit
        stories = [ex.values_of(first, rec) for first, rec, label in ex.RECORDS if label.startswith('valid')]
        stories.append(list(UNIT_TEMPLATE))
        self.stories = [self._adapt(v) for v in stories]
        self.serial = 0

    def _adapt(self, values):
        kit, out = self.kit, list(values)
        for i, name in enumerate(NAMES):
            v = out[i]
            codes = kit.codes.get(name)
            if name == 'INSTID':
                out[i] = kit.institution
            elif name == 'LOCEMP':
                outward = v.split(' ')[0]
                if (codes and v in kit.code_sets[name]) or not kit.postcodes or outward in kit.postcode_set:
                    continue
                # The same area where the kit has one (BT stays in Northern Ireland).
                area = outward.rstrip('0123456789')
                shaped = [p for p in kit.postcodes if p.rstrip('0123456789') == area] or \
                    [p for p in kit.postcodes if p[:1].isalpha() and p[-1:].isdigit()] or kit.postcodes
                out[i] = shaped[sum(map(ord, outward)) % len(shaped)] + v[len(outward):]
            elif codes and v not in kit.code_sets[name] and not (v and set(v) == {'X'}):
                same = [c for c in codes if len(c) == len(v) and set(c) != {'X'}]
                out[i] = (same or codes)[0]
        return out

    def lrnid(self):
        self.serial += 1
        return ex.lrnid('%012d' % (300000000000 + self.serial * 7919))

    def clean(self, k):
        values = list(self.stories[k % len(self.stories)])
        values[INDEX['LRNID']] = self.lrnid()
        return values

    def bad_values(self, name, rng):
        kit = self.kit
        width = WIDTH[name]
        xs = kit.x_length.get(name, width)
        codes = kit.codes.get(name, [])
        other = kit.codes[rng.choice(sorted(kit.codes))] if kit.codes else ['0']
        pool = ['', 'X' * xs, 'X' * (xs + 1), 'X' * max(1, xs - 1), 'x' * xs, rng.choice(other),
                '0' * width, '9' * width, 'Z' * width, ''.join(rng.choice('0123456789') for _ in range(width)),
                '-1', '+1', '1.5', '#', ' ']
        if codes:
            code = rng.choice(codes)
            pool += [code] * 4 + [' ' + code, code + ' ', code.lower(), code[:-1]]
        if name == 'LRNID':
            good = self.lrnid()
            pool += [good[:-1] + str((int(good[-1]) + 1) % 10), '0' * 13, 'XX' + good[2:], good[:12], good + '7',
                     'ABCDEFGHIJKLM', 'X' * 13, 'XX00000000000']
        elif name == 'SALARY':
            pool += ['000000', '075000', '075001', '080000', '025500', '24K000', '25500', '000900', '999999',
                     'XXXXXX', '0250000', '001000', '000999']
        elif name == 'LOCEMP':
            pc = rng.choice(kit.postcodes) if kit.postcodes else 'LS2'
            pool += ['ZZ9 9ZZ', 'LS1-4AP', pc, pc + ' 1AA', pc.lower() + ' 1aa', ' ' + pc, pc + '  9ZZ', pc + '9ZZ',
                     'XXXXXXXX', '8826', '9999', '1002', 'A', '12345678', 'GIR 0AA']
        elif name in FREE_TEXT:
            pool += ['XXXX', 'X', '12345', '...', 'a' * 60, 'b' * 61, 'N/A', 'self employed', 'Acme, Ltd',
                     '!!!', 'A', 'AB', 'Ltd', 'Unknown', 'none']
        elif name in ('SIC', 'SIC2007'):
            pool += ['62.01', '620', '62011', 'XXXX', '0000']
        return pool

    def faulty(self, k, rng, changes=None):
        values = list(self.stories[rng.randrange(len(self.stories))])
        values[INDEX['LRNID']] = self.lrnid()
        n = changes or rng.choice((1, 1, 2, 2, 3, 3, 4, 5, 6, 8, 12, 20))
        for _ in range(n):
            name = rng.choice(NAMES + list(GOVERNING) * 4)
            values[INDEX[name]] = rng.choice(self.bad_values(name, rng))
        return values

    def single_changes(self):
        """Each story with one field changed, for every field in turn: the rules that a
        single wrong value breaks, whatever the others hold."""
        rng = random.Random('single/' + self.kit.name)
        out = []
        for story in self.stories:
            for name in NAMES:
                values = list(story)
                values[INDEX['LRNID']] = self.lrnid()
                values[INDEX[name]] = rng.choice(self.bad_values(name, rng))
                out.append(values)
        return out

    def targeted(self):
        """Records for the rules that need two fields to agree: a partial response
        (METHOD 6 or 7) with one member of a question X, and pairs of a governing code
        and a value it forbids; each on several stories."""
        families = (('CAREER1', 'CAREER2', 'CAREER3', 'CAREER5', 'CAREER9', 'CAREER10', 'CAREER11', 'CAREER12'),
                    ('SECINT2', 'SECINT3', 'SECINT4', 'SECINT5', 'SECINT6', 'SECINT7', 'SECINT9'),
                    ('PREVCAT1', 'PREVCAT2', 'PREVCAT3', 'PREVCAT4', 'PREVCAT5', 'PREVCAT6'))
        pairs = [{'MODSTUDY': '3', 'TYPEQUAL': '01'}, {'MODSTUDY': '3', 'SECINT2': '1'},
                 {'MODSTUDY': '3', 'SECINT5': '0'}, {'EMPCIR': '01', 'SALARY': '000500'},
                 {'EMPCIR': '02', 'SALARY': '000999'}, {'EMPCIR': '15', 'SALARY': '012000'},
                 {'EMPCRSE': '0', 'EMSPNS3': '1'}, {'EMPCRSE': '0', 'EMSPNS1': '0'},
                 {'PREVEMP': '4', 'PREVCAT4': '1'}, {'PREVEMP': '4', 'PREVCAT1': '1'},
                 {'METHOD': '8', 'TEACHSCT': '1'}, {'METHOD': '9', 'TEACHPHS': '2'},
                 {'LRNID': '0' * 13}, {'METHOD': '3', 'CAREER1': 'X'}, {'METHOD': '4', 'SALARY': '024000'},
                 {'EMPCIR': '12', 'JOBTITLE': 'Sales assistant'}, {'EMPCIR': 'XX', 'METHOD': '2'},
                 {'SALARY': '075001'}, {'SALARY': '025500'}, {'TCHEMP': '3', 'TEACHSCT': 'X'}]
        out = []
        for k, story in enumerate(self.stories):
            for method in ('6', '7'):
                family = families[(k + int(method)) % len(families)]
                member = family[k % len(family)]
                values = list(story)
                values[INDEX['LRNID']] = self.lrnid()
                values[INDEX['METHOD']], values[INDEX[member]] = method, 'X'
                out.append(values)
            for change in pairs:
                values = list(story)
                values[INDEX['LRNID']] = self.lrnid()
                for name, value in change.items():
                    values[INDEX[name]] = value
                out.append(values)
        return out

    def combos(self):
        """Every METHOD, EMPCIR and MODSTUDY code of the kit with each other, each on
        the next story: the rules that depend on them take every path."""
        kit = self.kit
        out = []
        for m in kit.codes.get('METHOD', ['1']) + ['']:
            for e in kit.codes.get('EMPCIR', ['01']):
                for s in kit.codes.get('MODSTUDY', ['1']):
                    values = self.clean(len(out))
                    values[INDEX['METHOD']], values[INDEX['EMPCIR']], values[INDEX['MODSTUDY']] = m, e, s
                    out.append(values)
        return out


# The valid record of the unit tests (LOCEMP LS2 9JT: an outward code of both kits).
UNIT_TEMPLATE = [
    "05046", "1234", "1234567890128", "1", "01", "2", "Analysing data", "XXXX", "LS2 9JT",
    "Analyst", "24230", "2", "1", "024000", "3", "1",
    "1", "0", "1", "X", "0", "X", "X", "X",
    "2", "1", "1", "0", "0", "0", "0", "0",
    "1", "XXXXX", "4001", "01", "0", "0", "0", "0", "0", "0", "0", "X", "X", "1",
    "1", "X", "X",
    "1", "1", "0", "0", "0", "0", "0", "1", "2",
    "0", "1", "0", "0",
    "0", "Acme Analytics Ltd", "6201",
]


# ---------------------------------------------------------------- data files

class DataFile:
    def __init__(self, name, layout, data, cross=False):
        self.name = name          # as passed on the command line
        self.layout = layout      # 'csv', 'fixed' or 'tab'
        self.data = data          # bytes
        self.cross = cross        # also run under every output form x warning level x error limit


def b(text):
    return text.encode('latin-1')


def joined(lines, end=b'\n', final=True):
    out = end.join(lines)
    return out + end if final and lines else out


def make_data_files(kit, quick):
    rec = Records(kit)
    rng = random.Random('kavlo-compare/' + kit.name)
    files = []

    def add(name, layout, lines, end=b'\n', final=True, cross=False):
        files.append(DataFile(name, layout, joined(lines, end, final), cross))

    def as_csv(rows, quote_all=False):
        return [b(csv_line(v, quote_all)) for v in rows]

    def as_fixed(rows):
        return [b(fixed_line(v)) for v in rows]

    def as_tab(rows):
        return [b(tab_line(v)) for v in rows]

    def changed(values, **change):
        values = list(values)
        for name, value in change.items():
            values[INDEX[name]] = value
        return values

    clean = [rec.clean(k) for k in range(3 * len(rec.stories))]
    faulty = [rec.faulty(k, rng) for k in range(300)]
    mixed = [rec.faulty(k, rng) if k % 3 == 2 else rec.clean(k) for k in range(150)]
    combos = rec.combos()
    # Records that break a warning and nothing else: more than the automated mode's
    # default warning limit of 1000.
    paid = [k for k, v in enumerate(rec.stories) if v[INDEX['SALARY']] not in ('XXXXXX', '000000')]
    warnings = []
    for k in range(1100):
        values = rec.clean(paid[k % len(paid)])
        values[INDEX['SALARY']] = ('025500', '080000', '031250')[k % 3]
        warnings.append(values)

    def around(lines, layout, end=b'\n'):
        """A structure fault between clean and faulty records, so that a run that goes on
        (-y) has more to report."""
        join = {'csv': as_csv, 'fixed': as_fixed, 'tab': as_tab}[layout]
        before = join([rec.clean(0), rec.faulty(1, rng, 3)])
        after = join([rec.clean(2), rec.faulty(3, rng, 5)])
        return before + lines + after

    # Comma-separated: records.
    add('clean.csv', 'csv', as_csv(clean), cross=True)
    add('clean_quoted.csv', 'csv', as_csv(clean[:30], quote_all=True), end=b'\r\n')
    add('faulty.csv', 'csv', as_csv(faulty), cross=True)
    add('mixed.csv', 'csv', as_csv(mixed), end=b'\r\n', final=False, cross=True)
    add('combos.csv', 'csv', as_csv(combos), end=b'\r\n', cross=True)
    add('warnings.csv', 'csv', as_csv(warnings))
    add('single.csv', 'csv', as_csv(rec.single_changes()))
    add('targeted.csv', 'csv', as_csv(rec.targeted()), cross=True)

    long_rows = []
    for n in (41, 42, 60, 61, 126, 127, 128, 200, 1023, 1024, 1025, 1100, 2000):
        for field in ('EMPNAME', 'MAKEDO', 'JOBTITLE'):
            values = rec.clean(n)
            values[INDEX[field]] = ''.join(chr(65 + (i * 7 + n) % 26) for i in range(n))
            long_rows.append(values)
    for field, value in (('LRNID', '12345678901234567890'), ('SALARY', '0240000000'), ('METHOD', '12'),
                         ('EMPCIR', '011'), ('SOCTRAK', '242300'), ('INSTID', kit.institution + '0'),
                         ('RECID', '050460'), ('LOCEMP', 'LS2 9JT 9JT'), ('SIC2007', '62011'),
                         ('LRNID', 'X' * 40), ('INSTID', '')):
        values = rec.faulty(len(long_rows), rng, 2)
        values[INDEX[field]] = value
        long_rows.append(values)
    add('long.csv', 'csv', as_csv(long_rows))

    last = rec.clean(12)
    quoted = [
        csv_line(rec.clean(5), quote_all=True),
        ','.join('"%s"' % v if i % 2 else v for i, v in enumerate(rec.clean(6))),          # every other one
        csv_line(changed(rec.clean(7), EMPNAME='Hart, Lowe, and Partners', MAKEDO='a,b,c')),  # commas inside
        ','.join('""' if i == INDEX['MAKEDO'] else v for i, v in enumerate(changed(rec.clean(8), MAKEDO=''))),
        '"' + csv_line(rec.clean(9)).replace(',', '",', 1),                                 # the first column
        csv_line(rec.clean(10)) + ',extra,"columns, six",7,8,9',                            # the 65th takes the rest
        ','.join(changed(rec.clean(11), JOBTITLE='Analyst, senior')),                       # a comma shifts fields
        ','.join(last[:-1]) + ',"' + last[-1] + '"',                                       # the last column
        ','.join(last[:-1]) + ',"' + last[-1],                                             # an opening quote only
        csv_line(rec.faulty(13, rng, 6), quote_all=True),
        'ABCDE,' + ','.join('"%d"' % i for i in range(20)),       # record type not 0: few columns are no error
        'AB"CDE,1,2,"3",4',
    ]
    add('quoted.csv', 'csv', [b(line) for line in quoted])

    # Comma-separated: data structure errors.
    # A clean record with a job title, the title's place in the line noted.
    good_values = rec.clean(next(k for k, v in enumerate(rec.stories) if len(v[INDEX['JOBTITLE']]) > 8))
    good = b(csv_line(good_values))
    job = len(b(csv_line(good_values[:INDEX['JOBTITLE']]))) + 3

    def with_bytes(at, insert):
        return good[:at] + insert + good[at:]

    add('s_tab.csv', 'csv', around([with_bytes(40, b'\t'), with_bytes(job, b'\t')], 'csv'))
    add('s_high.csv', 'csv', around([with_bytes(30, b'\x80'), with_bytes(31, b'\xff'),
                                     with_bytes(job, '\u00e9'.encode())], 'csv'))
    add('s_ctrl.csv', 'csv', around([with_bytes(10, b'\x01'), with_bytes(50, b'\x1b\x0b\x0c')], 'csv'))
    add('s_del.csv', 'csv', around([with_bytes(70, b'\x7f')], 'csv'))
    add('s_multi.csv', 'csv', around([with_bytes(5, b'\t').replace(b',', b',\x90', 3), with_bytes(100, b'\x02\x03'),
                                      b'\t' * 70], 'csv'))
    add('s_quote.csv', 'csv', around([good.replace(b',', b',"ab"c,', 1)], 'csv'))
    add('s_dquote.csv', 'csv', around([good.replace(b',', b',"ab""cd",', 1)], 'csv'))
    add('s_midquote.csv', 'csv', around([good.replace(b',', b',ab"cd,', 1)], 'csv'))
    cols = good.split(b',')
    add('s_few0.csv', 'csv', around([b','.join(cols[:64]), b','.join(cols[:10]), cols[0]], 'csv'))
    add('s_fewx.csv', 'csv', around([b'ABCDE,' + b','.join(cols[1:10]), b'05146,' + b','.join(cols[1:30]),
                                     b'x'], 'csv'))
    add('s_zero_lf.csv', 'csv', around([b''], 'csv'))
    add('s_zero_crlf.csv', 'csv', around([b'', b'\r'], 'csv', end=b'\r\n'))
    add('s_zero_first.csv', 'csv', [b''] + as_csv([rec.clean(1), rec.faulty(2, rng, 4)]))
    for length in (4093, 4094, 4095, 5000, 8189):
        for end_name, end in (('lf', b'\n'), ('crlf', b'\r\n')):
            v = rec.faulty(length, rng, 2)
            v[INDEX['EMPNAME']] = ''
            n = length - len(csv_line(v))
            v[INDEX['EMPNAME']] = ''.join(chr(65 + i % 26) for i in range(n))
            line = b(csv_line(v))
            assert len(line) == length
            add('s_len%d_%s.csv' % (length, end_name), 'csv', around([line], 'csv', end), end=end)
    add('s_nul_mid.csv', 'csv', around([with_bytes(120, b'\x00')], 'csv'))
    add('s_nul_last.csv', 'csv', around([good[:-2] + b'\x00' + good[-2:]], 'csv'))
    add('s_nul_start.csv', 'csv', around([b'\x00' + good, b'\x00'], 'csv'))
    add('s_cr_only.csv', 'csv', as_csv([rec.clean(3), rec.faulty(4, rng, 3), rec.clean(5)]), end=b'\r')
    ends = [b'\n', b'\r\n', b'\r\r\n', b'\n\r', b'\n']  # the CR after LF starts the next line
    lines = as_csv([rec.faulty(k, rng, 2) for k in range(10)])
    files.append(DataFile('s_mixed_ends.csv', 'csv', b''.join(x + ends[i % len(ends)] for i, x in enumerate(lines))))
    add('s_no_final.csv', 'csv', as_csv([rec.clean(1), rec.faulty(2, rng, 5)]), final=False)
    files.append(DataFile('s_empty.csv', 'csv', b''))
    files.append(DataFile('s_newline.csv', 'csv', b'\n'))
    files.append(DataFile('s_spaces.csv', 'csv', b'   \n' + good + b'\n'))
    everything = [with_bytes(40, b'\t'), with_bytes(30, b'\x80\xff'), b'', good.replace(b',', b',"ab"c,', 1),
                  b','.join(cols[:64]), b'\r', with_bytes(120, b'\x00'), good + b',' + bytes(4200),
                  good.replace(b',', b',ab"cd,', 1), b'ABCDE,1,2']
    add('s_all.csv', 'csv', around(everything, 'csv'), cross=True)

    # Files of one line, and faults deep in a file: a data structure error at lines
    # 53, 118 and 200 of 260 mixed records, so that with the main loop's lines in blocks
    # each stands inside a block, and the error limits land inside one.
    add('one_clean.csv', 'csv', as_csv([rec.clean(4)]))
    add('one_faulty.csv', 'csv', as_csv([rec.faulty(5, rng, 6)]), final=False)
    add('one_fault.csv', 'csv', [with_bytes(40, b'\t')])
    add('one_empty_line.csv', 'csv', [b''])
    deep = as_csv([rec.faulty(k, rng) if k % 4 == 1 else rec.clean(k) for k in range(260)])
    deep[52] = with_bytes(40, b'\t')
    deep[117] = good.replace(b',', b',"ab"c,', 1)
    deep[199] = b','.join(cols[:30])
    add('deep.csv', 'csv', deep, end=b'\r\n', cross=True)
    # A line longer than the main loop's blocks (64 KiB), cut into pieces of 4,094
    # characters: carriage returns at the pieces' last places and elsewhere, NUL bytes,
    # and the same line again at the end without its line feed.
    huge = bytearray(b(csv_line(rec.clean(7))) * 800)[:150000]
    for at in (4093, 8187, 12281, 65535, 65536, 70000, 131071):
        huge[at] = 13
    huge[100000] = 0
    add('s_huge_line.csv', 'csv', around([bytes(huge)], 'csv') + [bytes(huge)], final=False)

    # Fixed-length.
    add('clean.fix', 'fixed', as_fixed(clean), cross=True)
    add('one.fix', 'fixed', as_fixed([rec.faulty(6, rng, 3)]))
    add('faulty.fix', 'fixed', as_fixed(faulty), end=b'\r\n', cross=True)
    add('mixed.fix', 'fixed', as_fixed(mixed), end=b'\r\n', final=False, cross=True)
    add('combos.fix', 'fixed', as_fixed(combos[:200]))
    fgood = b(fixed_line(rec.clean(30)))
    add('s_short.fix', 'fixed', around([fgood[:291], fgood[:100], fgood[:5]], 'fixed'))
    add('s_short_other.fix', 'fixed', around([b'ABCDE' + fgood[5:291], b'05146' + fgood[5:200]], 'fixed'))
    add('s_long.fix', 'fixed', around([fgood + b'EXTRA CHARACTERS', fgood + b' ' * 4000, fgood + b'Z' * 4500], 'fixed'))
    add('s_ill.fix', 'fixed', around([fgood[:50] + b'\t' + fgood[51:], fgood[:60] + b'\xa3' + fgood[61:]], 'fixed'))
    add('s_zero.fix', 'fixed', around([b''], 'fixed', b'\r\n'), end=b'\r\n')
    add('s_nul.fix', 'fixed', around([fgood[:200] + b'\x00' + fgood[201:]], 'fixed'))
    spaced = rec.clean(31)
    add('s_spaces.fix', 'fixed', around(as_fixed([
        changed(spaced, LOCEMP=' ' + spaced[INDEX['LOCEMP']]),            # right justified
        changed(spaced, MAKEDO='  two leading spaces', SIC2007='  62'),
        changed(spaced, JOBTITLE=' ' * 60, SALARY=' ' * 6)]) + [fgood.rstrip()], 'fixed'))
    add('s_all.fix', 'fixed', around([fgood[:291], b'', fgood + b'Z' * 4500, fgood[:50] + b'\t' + fgood[51:],
                                      b'ABCDE' + fgood[5:100]], 'fixed'), cross=True)

    # Tab-separated (a tab is an illegal character, so these stop at once without -y).
    add('clean.tab', 'tab', as_tab(clean[:12]))
    add('faulty.tab', 'tab', as_tab(faulty[:12]), end=b'\r\n', cross=True)
    tgood = b(tab_line(rec.clean(40)))
    add('s_many.tab', 'tab', around([tgood + b'\tmore\tand\tmore' * 3, b'\t' * 80], 'tab'))
    add('s_few.tab', 'tab', around([b'\t'.join(tgood.split(b'\t')[:10]), b'ABCDE\tx'], 'tab'))
    add('s_quote.tab', 'tab', around([tgood.replace(b'\t', b'\t"q"\t', 1).replace(b'\t', b'\t"', 3)], 'tab'))
    add('s_ill.tab', 'tab', around([tgood[:30] + b'\x80' + tgood[30:], b''], 'tab'))

    if quick:
        keep = ('clean.csv', 'faulty.csv', 'targeted.csv', 's_all.csv', 's_len4094_lf.csv', 'faulty.fix',
                's_all.fix', 'faulty.tab', 'deep.csv', 'one_faulty.csv', 's_huge_line.csv')
        files = [f for f in files if f.name in keep]
        for f in files:
            f.cross = f.name in ('faulty.csv', 'faulty.fix')
    return files


# ---------------------------------------------------------------- switch sets

# In a switch set, {T} stands for the layout switch of the data file (none for
# comma-separated input), {TU} for it in capitals, {TS} for the other layout and {TO}
# for a pair of which the later wins; without any, the layout switch goes last. {D}
# places the data file name; without it the name comes first.
LAYOUT = {'csv': [], 'fixed': ['-tf'], 'tab': ['-tt']}
LAYOUT_UPPER = {'csv': ['-TC'], 'fixed': ['-TF'], 'tab': ['-TT']}
LAYOUT_SWAP = {'csv': ['-tf'], 'fixed': ['-tc'], 'tab': ['-tc']}
LAYOUT_OVERRIDE = {'csv': ['-tt', '-tc'], 'fixed': ['-tc', '-tf'], 'tab': ['-tf', '-tt']}

FORMS = [('plain', []), ('x', ['-x']), ('r', ['-r']), ('h', ['-h']), ('hx', ['-h', '-x']), ('hr', ['-h', '-r']),
         ('v', ['-v']), ('vx', ['-v', '-x']), ('uc', ['-uc']), ('uf', ['-uf']), ('ut', ['-ut'])]
WARNING_LEVELS = [('wdef', []), ('w0', ['-w0']), ('w9', ['-w9']), ('w100', ['-w100'])]
ERROR_LIMITS = [('edef', []), ('e0', ['-e0']), ('e1', ['-e1']), ('e5', ['-e5'])]

AUTO = ['-f46', '-orec.out']
STALE_PERSON = {'05046.INF': b'[Main]\r\nStale=1\r\n\r\n', '05046.err': b'stale error file\r\n' * 3}
STALE_AUTO = {'00000046.INF': b'[Main]\r\nStale=1\r\n', '00000046.ERRORS': b'stale\r\n', 'rec.out': b'stale\r\n',
              '00000046.SUMMARY': b'stale\r\n'}


class SwitchSet:
    def __init__(self, name, args, stdin=b'', remove=(), ref=(), stale=None, dirs=(), data_dir='',
                 data=True):
        self.name = name
        self.args = args
        self.stdin = stdin
        self.remove = set(remove)   # kit files not laid
        self.ref = set(ref)         # kit files laid in ref/ instead
        self.stale = stale or {}    # files present before the run
        self.dirs = dirs            # directories present before the run
        self.data_dir = data_dir    # the data file is laid (and named) under this directory
        self.data = data            # whether the data file is named on the command line


def path_sets(kit):
    """Switch sets run with every data file: between them they take every output path."""
    field_rules = lambda number: ['-j' + r for r in kit.rules_by_field.get(number, [])]  # noqa: E731
    j64 = ['-j' + r for r in kit.rules[:64]]
    S = SwitchSet
    sets = [
        S('p_e0_w0_x', ['-e0', '-w0', '-x']),
        S('p_q', ['-q']),
        S('p_y', ['-y']),
        S('p_y_w0_x_e0', ['-y', '-w0', '-x', '-e0']),
        S('p_y_v', ['-y', '-v']),
        S('p_y_uc_w0', ['-y', '-uc', '-w0']),
        S('p_y_uf_e0', ['-y', '-uf', '-e0']),
        S('p_y_h_w0', ['-y', '-h', '-w0']),
        S('p_y_r_x', ['-y', '-r', '-x']),
        S('p_y_q', ['-y', '-q']),
        S('p_z', ['-z']),
        S('p_z_y_v', ['-z', '-y', '-v']),
        S('p_i', ['-i6', '-i1', '-i65', '-w0']),
        S('p_n_i', ['-n', '-i4', '-i5', '-i14', '-i34', '-w0']),
        S('p_n_i_v', ['-n', '-i3', '-v']),
        S('p_n', ['-n']),
        S('p_j_fields', field_rules(4) + field_rules(5) + field_rules(14) + ['-w0']),
        S('p_j_any', ['-j33332', '-j33326', '-j33548', '-j33335', '-j33288', '-j33286', '-j1', '-x']),
        S('p_j64', j64 + ['-e0', '-w0']),
        S('p_g5', ['-g5']),
        S('p_g6', ['-g6']),
        S('p_g6_y', ['-g6', '-y', '-w0']),
        S('p_g1_l4', ['-g1', '-l4', '-G2', '-L3']),
        S('p_d1', ['-d1']),
        S('p_d9', ['-d9', '-x']),
        S('p_a0', ['-a0']),
        S('p_a1', ['-a1', '-x']),
        S('p_a3', ['-a3']),
        S('p_b', ['-b'], stdin=b'abc\n'),
        S('p_b_y', ['-b', '-y'], stdin=b'\n' * 5),
        S('p_b_eof', ['-b']),
        S('p_c_s', ['-c', '-s7']),
        S('p_upper', ['-X', '-E 0', '-W0', '-V', '{TU}']),
        S('p_order', ['-x', '-w0', '{D}', '-e0']),
        S('p_e1', ['-e1']),
        S('p_e5_v', ['-e5', '-v']),
        S('p_e2_uc', ['-e2', '-uc', '-w0']),
        S('p_e_alone', ['-e', '-w']),
        S('p_negative', ['-e-1', '-w-5']),
        S('p_layout_swap', ['{TS}']),
        S('p_layout_twice', ['{TO}', '-x']),
        S('p_uc_forced', ['-uc', '-x', '-v', '-h', '-r']),
        S('p_uf_forced', ['-uf', '-h', '-r', '-w0']),
        S('p_h_r_v', ['-h', '-r', '-v']),
        S('p_r_v_w0', ['-r', '-v', '-w0']),
        S('p_h_v_w9', ['-h', '-v', '-w9']),
        S('p_pref', ['-pref/', '-x'], ref=('postcode.csv', 'subjcode.csv')),
        S('p_stale', ['-w0'], stale=STALE_PERSON),
        S('a_f46', AUTO),
        S('a_f0', ['-f0', '-orec.out']),
        S('a_f', ['-f', '-orec.out']),
        S('a_big_batch', ['-f123456789', '-orec.out']),
        S('a_negative_batch', ['-f-1', '-orec.out']),
        S('a_e0', AUTO + ['-e0']),
        S('a_e1', AUTO + ['-e1']),
        S('a_e2', AUTO + ['-e2']),
        S('a_e5', AUTO + ['-e5']),
        S('a_w0', AUTO + ['-w0']),
        S('a_w9', AUTO + ['-w9']),
        S('a_w100', AUTO + ['-w100', '-e0']),
        S('a_g5', AUTO + ['-g5']),
        S('a_g6', AUTO + ['-g6']),
        S('a_n_i', AUTO + ['-n', '-i5', '-i14']),
        S('a_i', AUTO + ['-i14', '-i3']),
        S('a_j', AUTO + field_rules(14) + field_rules(4)),
        S('a_forced', AUTO + ['-y', '-b', '-v', '-z', '-q', '-d1', '-c', '-x', '-h'], stdin=b'abc\n'),
        S('a_uc', AUTO + ['-uc', '-r']),
        S('a_upper', ['-F46', '-Orec.out', '-E3', '{TU}']),
        S('a_stale', AUTO, stale=STALE_AUTO),
    ]
    return sets


def once_sets(kit):
    """Switch sets run once per kit, over faulty.csv: the command line and the kit."""
    S = SwitchSet
    j65 = ['-j' + r for r in (kit.rules * 2)[:65]]
    sets = [
        S('o_usage', [], data=False),
        S('o_missing_file', ['nonexistent.csv'], data=False),
        S('o_no_file_name', ['-x', '-w0'], data=False),
        S('o_two_files', ['{D}', 'second.csv']),
        S('o_i0', ['-i0']),
        S('o_i66', ['-i66']),
        S('o_j64', ['-j' + r for r in (kit.rules * 2)[:64]]),
        S('o_j65', j65),
        S('o_error_file_dir', [], dirs=('05046.err',)),
        S('o_error_file_dir_g6', ['-g6'], dirs=('05146.err',)),
        S('o_no_bin_x', ['-x'], remove=('05046.bin',)),
        S('o_no_bin', [], remove=('05046.bin',)),
        S('o_no_postcodes', [], remove=('postcode.csv',)),
        S('o_no_subjects', [], remove=('subjcode.csv',)),
        S('o_no_valid_entries', [], remove=('05046va.csv',)),
        S('o_no_long_texts', ['-x'], remove=('05046rl.csv',)),
        S('o_ref_default', ['-pnowhere/'], ref=('postcode.csv',)),
        S('o_ref_both', ['-pref/'], ref=('postcode.csv', 'subjcode.csv', '05046.bin')),
        S('o_data_path', ['-x'], data_dir='sub'),
        S('o_data_path_y', ['-y'], data_dir='sub'),
        S('o_long_data_name', ['L' * 300 + '.csv'], data=False),
        S('o_long_o', ['-f46', '-o' + 'R' * 300]),
        S('o_long_p', ['-p' + 'P' * 300 + '/']),
        S('a_no_o', ['-f46']),
        S('a_no_data', ['-f46', '-orec.out', 'nonexistent.csv'], data=False),
        S('a_o_nodir', ['-f46', '-onodir/rec.out']),
        S('a_no_long_texts', AUTO, remove=('05046rl.csv',)),
        S('a_no_bin', AUTO, remove=('05046.bin',)),
        S('a_no_postcodes', AUTO, remove=('postcode.csv',)),
        S('a_no_subjects', AUTO, remove=('subjcode.csv',)),
        S('a_no_valid_entries', AUTO, remove=('05046va.csv',)),
        S('a_summary_dir', AUTO, dirs=('00000046.SUMMARY',)),
        S('a_errors_dir', AUTO, dirs=('00000046.ERRORS',)),
        S('a_warnings_dir', AUTO, dirs=('00000046.WARNINGS',)),
        S('a_info_dir', AUTO, dirs=('00000046.INF',)),
        S('a_bad_switch', ['-f1', '-orec.out', '-k']),
        S('a_two_files', ['-f1', '-orec.out', '{D}', 'second.csv']),
        S('a_i0', ['-f1', '-orec.out', '-i0']),
        S('a_j65', ['-f1', '-orec.out'] + j65),
        S('a_only_switches', ['-f1', '-orec.out'], data=False),
    ]
    for bad in ('-k', '-m', '-', '-tx', '-ux', '-g0', '-g7', '-gx', '-l9', '-K5', '-t', '-u'):
        sets.append(S('o_switch' + bad.replace('-', '_'), [bad]))
    return sets


def quick_path_sets(kit):
    keep = ('p_e0_w0_x', 'p_y_w0_x_e0', 'p_i', 'p_j_fields', 'p_b_y', 'p_g6_y', 'a_f46', 'a_e2', 'a_w0', 'a_forced')
    return [s for s in path_sets(kit) if s.name in keep]


def quick_once_sets(kit):
    keep = ('o_usage', 'o_missing_file', 'o_two_files', 'o_switch_k', 'o_no_bin_x', 'a_no_o', 'a_no_long_texts')
    return [s for s in once_sets(kit) if s.name in keep]


# ---------------------------------------------------------------- cases

class Case:
    def __init__(self, kit, data, sset):
        self.kit = kit
        self.data = data
        self.sset = sset
        self.id = '%s/%s/%s' % (kit.name, data.name if data else '-', sset.name)

    def argv(self):
        layout = self.data.layout if self.data else 'csv'
        name = os.path.join(self.sset.data_dir, self.data.name) if self.data and self.sset.data_dir else \
            (self.data.name if self.data else '')
        tokens = {'{T}': LAYOUT[layout], '{TU}': LAYOUT_UPPER[layout], '{TS}': LAYOUT_SWAP[layout],
                  '{TO}': LAYOUT_OVERRIDE[layout], '{D}': [name]}
        args = []
        for a in self.sset.args:
            args += tokens.get(a, [a])
        if not any(t in self.sset.args for t in ('{T}', '{TU}', '{TS}', '{TO}')):
            args += LAYOUT[layout]
        if self.data and self.sset.data and '{D}' not in self.sset.args:
            args = [name] + args
        return [PROGRAM_NAME] + args


def make_cases(kits, data_by_kit, quick):
    cases, seen = [], set()
    counts = {}

    def add(kit, data, sset, group):
        key = (kit.name, data.name if data else None, tuple(Case(kit, data, sset).argv()), sset.stdin,
               tuple(sorted(sset.remove)), tuple(sorted(sset.ref)), tuple(sorted(sset.stale)), sset.dirs,
               sset.data_dir)
        if key in seen:
            return
        seen.add(key)
        cases.append(Case(kit, data, sset))
        counts.setdefault(kit.name, {}).setdefault(group, 0)
        counts[kit.name][group] += 1
        counts.setdefault('sets', {}).setdefault(group, set()).add(sset.name)

    for kit in kits:
        files = data_by_kit[kit.name]
        path = quick_path_sets(kit) if quick else path_sets(kit)
        for data in files:
            for form, args in FORMS:
                add(kit, data, SwitchSet('form_' + form, list(args)), 'forms')
            for sset in path:
                add(kit, data, sset, 'paths')
            if data.cross:
                # Tab-separated lines stop at their first tab unless -y lets them through.
                extra = ['-y'] if data.layout == 'tab' else []
                for form, fargs in FORMS:
                    for wname, wargs in WARNING_LEVELS:
                        for ename, eargs in ERROR_LIMITS:
                            add(kit, data, SwitchSet('x_%s_%s_%s' % (form, wname, ename), fargs + wargs + eargs + extra),
                                'cross')
        faulty = next(f for f in files if f.name == 'faulty.csv')
        for sset in (quick_once_sets(kit) if quick else once_sets(kit)):
            add(kit, faulty if sset.data or '{D}' in sset.args else None, sset, 'once')
    return cases, counts


# ---------------------------------------------------------------- running and comparing

TIME_LINE = re.compile(rb'(?m)^\d+ seconds elapsed\. \d+ records/second\.$')
TIME_KEYS = re.compile(rb'(?m)^(SecondsElapsed|SecondsPerRecord)=\d+')
RULE_LINE = re.compile(rb'(?m)^\d{8} .{16} \d{3} .{8} (\d{6}) (\d{4}) ')


class Outcome:
    def __init__(self):
        self.status = None
        self.stdout = b''
        self.stderr = b''
        self.files = {}     # name -> bytes (None for a directory) of what was created or changed
        self.deleted = []
        self.timed_out = False


def lay_scratch(case, root):
    os.makedirs(root)
    laid = {}

    def put(rel, data):
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as f:
            f.write(data)
        laid[rel] = data

    s = case.sset
    for name, data in case.kit.files.items():
        if name in s.remove:
            continue
        put(os.path.join('ref', name) if name in s.ref else name, data)
    if case.data:
        put(os.path.join(s.data_dir, case.data.name) if s.data_dir else case.data.name, case.data.data)
    for name, data in s.stale.items():
        put(name, data)
    for d in s.dirs:
        os.makedirs(os.path.join(root, d))
        laid[d] = None
    return laid


def snapshot(root):
    found = {}
    for directory, dirs, names in os.walk(root):
        for d in dirs:
            found[os.path.relpath(os.path.join(directory, d), root)] = None
        for n in names:
            path = os.path.join(directory, n)
            with open(path, 'rb') as f:
                found[os.path.relpath(path, root)] = f.read()
    return found


# The variables through which the program takes its threads: never passed on to a run
# but by --new-env.
THREAD_VARIABLES = ('KAVLO_THREADS', 'KAVLO_BLOCK_LINES')


def run_one(binary, case, root, env=None):
    laid = lay_scratch(case, root)
    out = Outcome()
    environment = {k: v for k, v in os.environ.items() if k not in THREAD_VARIABLES}
    environment.update(env or {})
    try:
        proc = subprocess.run(case.argv(), executable=binary, cwd=root, input=case.sset.stdin, env=environment,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=RUN_TIMEOUT)
        out.status, out.stdout, out.stderr = proc.returncode, proc.stdout, proc.stderr
    except subprocess.TimeoutExpired as e:
        out.timed_out = True
        out.stdout, out.stderr = e.stdout or b'', e.stderr or b''
    after = snapshot(root)
    laid_dirs = {os.path.dirname(rel) for rel in laid if os.path.dirname(rel)}
    for rel, data in after.items():
        if rel in laid_dirs and data is None:
            continue
        if rel not in laid or laid[rel] != data:
            out.files[rel] = data
    out.deleted = sorted(rel for rel in laid if rel not in after)
    out.stdout = TIME_LINE.sub(b'N seconds elapsed. N records/second.', out.stdout)
    for rel, data in out.files.items():
        if data is not None and rel.upper().endswith('.INF'):
            out.files[rel] = TIME_KEYS.sub(rb'\1=N', data)
    return out


def first_difference(old, new):
    n = min(len(old), len(new))
    at = next((i for i in range(n) if old[i] != new[i]), n)
    line = old.count(b'\n', 0, at) + 1

    def around(data):
        start = data.rfind(b'\n', 0, at) + 1
        end = data.find(b'\n', at)
        end = len(data) if end < 0 else end + 1
        text = data[max(start, at - 80):min(end, at + 80)]
        return repr(text)[1:]

    return ('first difference at byte %d (line %d; %d and %d bytes in all)\n'
            '      old: %s\n      new: %s' % (at, line, len(old), len(new), around(old), around(new)))


def compare(old, new):
    diffs = []
    if old.timed_out or new.timed_out:
        diffs.append('timed out after %ds: old %s, new %s' % (RUN_TIMEOUT, old.timed_out, new.timed_out))
    if old.status != new.status:
        diffs.append('exit status: old %s, new %s' % (old.status, new.status))
    for what in ('stdout', 'stderr'):
        a, z = getattr(old, what), getattr(new, what)
        if a != z:
            diffs.append('%s: %s' % (what, first_difference(a, z)))
    for rel in sorted(set(old.files) | set(new.files)):
        if rel not in new.files:
            diffs.append('file %s: written by the old build only' % rel)
        elif rel not in old.files:
            diffs.append('file %s: written by the new build only' % rel)
        elif (old.files[rel] is None) != (new.files[rel] is None):
            diffs.append('file %s: a directory in one run, a file in the other' % rel)
        elif old.files[rel] != new.files[rel]:
            diffs.append('file %s: %s' % (rel, first_difference(old.files[rel], new.files[rel])))
    if old.deleted != new.deleted:
        diffs.append('deleted files: old %s, new %s' % (old.deleted, new.deleted))
    return diffs


class Tally:
    def __init__(self):
        self.lock = threading.Lock()
        self.cases = 0
        self.files = 0
        self.differing = []   # (case id, argv, [difference, ...])
        self.rules = {}       # kit name -> rule numbers the old build reported
        self.structure = {}   # kit name -> kinds of data structure error met
        self.statuses = set()
        self.times = []       # (old seconds, new seconds, case id)


STRUCTURE_LINE = re.compile(rb'Data Structure Error (?:\r?\n)?([^\n]+?)\r?\n')  # an illegal CR is in the text


def note_coverage(tally, case, out):
    rules, kinds = set(), set()
    for rel, data in out.files.items():
        if data is None:
            continue
        if rel.endswith(('.err', '.ERRORS', '.WARNINGS')):
            rules.update(int(m.group(1)) for m in RULE_LINE.finditer(data) if m.group(1) != b'000000')
        if rel.endswith('.err'):
            for m in STRUCTURE_LINE.finditer(data):
                kind = re.sub(rb'\d+', b'N', re.sub(rb'character \([^"]\)', b'character (c)', m.group(1)))
                kinds.add(kind.decode('latin-1'))
    with tally.lock:
        tally.rules.setdefault(case.kit.name, set()).update(rules)
        tally.structure.setdefault(case.kit.name, set()).update(kinds)
        tally.statuses.add(out.status)


def env_name(env):
    return ','.join('%s=%s' % item for item in sorted(env.items()))


def run_case(case, args, runs_dir, tally):
    safe = case.id.replace('/', '__')
    root = os.path.join(runs_dir, safe)
    t0 = time.time()
    old = run_one(args.old, case, os.path.join(root, 'old'))
    note_coverage(tally, case, old)
    differed = False
    for n, env in enumerate(args.envs):
        t1 = time.time()
        new = run_one(args.new, case, os.path.join(root, 'new' if n == 0 else 'new%d' % n), env)
        t2 = time.time()
        diffs = compare(old, new)
        case_id = case.id + (' [%s]' % env_name(env) if env else '')
        with tally.lock:
            tally.cases += 1
            tally.files += len(set(old.files) | set(new.files))
            tally.times.append((t1 - t0 if n == 0 else 0, t2 - t1, case_id))
            if diffs:
                tally.differing.append((case_id, case.argv(), diffs))
        differed = differed or bool(diffs)
    if not differed and not args.keep:
        shutil.rmtree(root, ignore_errors=True)


# ---------------------------------------------------------------- main

def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--old', required=True, help='the build to compare against')
    parser.add_argument('--new', required=True, help='the build under test')
    parser.add_argument('--kit', action='append', required=True,
                        help='a kit directory (DIR1%sDIR2: each file from the first that has it); repeatable' % os.pathsep)
    parser.add_argument('--work', help='where data files and run directories go (default: a new temporary directory)')
    parser.add_argument('--quick', action='store_true', help='a small subset, for use during development')
    parser.add_argument('--jobs', type=int, default=MAX_JOBS, help='parallel runs (at most %d)' % MAX_JOBS)
    parser.add_argument('--show', type=int, default=30, help='differences shown in full on the console (default 30)')
    parser.add_argument('--keep', action='store_true', help='keep the run directories of cases that match too')
    parser.add_argument('--new-env', action='append', default=[], metavar='NAME=VALUE[,NAME=VALUE...]',
                        help='run the new build once more with these variables set (repeatable)')
    args = parser.parse_args()
    args.envs = []
    for text in args.new_env:
        env = dict(item.split('=', 1) for item in text.split(',') if '=' in item)
        if not env:
            parser.error('--new-env: %s sets no variable' % text)
        args.envs.append(env)
    if not args.envs:
        args.envs = [{}]
    for which in ('old', 'new'):
        path = os.path.abspath(getattr(args, which))
        if not (os.path.isfile(path) and os.access(path, os.X_OK)):
            parser.error('--%s: %s is not an executable file' % (which, path))
        setattr(args, which, path)
    jobs = max(1, min(args.jobs, MAX_JOBS))

    started = time.time()
    temporary = args.work is None
    work = os.path.abspath(args.work or tempfile.mkdtemp(prefix='compare_builds.'))
    runs_dir = os.path.join(work, 'runs')
    data_dir = os.path.join(work, 'data')
    for d in (runs_dir, data_dir):
        shutil.rmtree(d, ignore_errors=True)
        os.makedirs(d)

    kits = [Kit(directories, n + 1) for n, directories in enumerate(args.kit)]
    data_by_kit = {}
    for kit in kits:
        if kit.missing:
            print('warning: %s (%s) lacks %s' % (kit.name, kit.directories, ', '.join(kit.missing)))
        files = make_data_files(kit, args.quick)
        data_by_kit[kit.name] = files
        os.makedirs(os.path.join(data_dir, kit.name))
        for f in files:
            with open(os.path.join(data_dir, kit.name, f.name), 'wb') as out:
                out.write(f.data)
    cases, counts = make_cases(kits, data_by_kit, args.quick)

    print('compare_builds: old %s\n                new %s' % (args.old, args.new))
    for kit in kits:
        c = counts[kit.name]
        print('%s = %s: %d data files (%s); %d cases: %d output forms x data files, %d path switch sets x data '
              'files, %d output form x warning level x error limit on %d files, %d once'
              % (kit.name, kit.directories, len(data_by_kit[kit.name]),
                 ', '.join('%d %s' % (sum(f.layout == lay for f in data_by_kit[kit.name]), lay)
                           for lay in ('csv', 'fixed', 'tab')),
                 sum(c.values()), c.get('forms', 0), c.get('paths', 0), c.get('cross', 0),
                 sum(f.cross for f in data_by_kit[kit.name]), c.get('once', 0)))
    sets = counts['sets']
    print('switch sets: %d in all: %d output forms, %d for the other paths, %d output form x warning level x '
          'error limit, %d run once per kit' % (sum(len(v) for v in sets.values()), len(sets.get('forms', ())),
                                                len(sets.get('paths', ())), len(sets.get('cross', ())),
                                                len(sets.get('once', ()))))
    if args.envs != [{}]:
        print('the new build runs %d times a case: %s' % (len(args.envs), '; '.join(env_name(e) or 'as inherited'
                                                                                    for e in args.envs)))
    print('running %d cases, each with both builds, %d at a time ...' % (len(cases), jobs))
    sys.stdout.flush()

    tally = Tally()
    # Longest first (many records, or -v), so that the pool does not wait on a straggler.
    order = sorted(cases, key=lambda c: -(len(c.data.data) if c.data else 0))
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        futures = [pool.submit(run_case, case, args, runs_dir, tally) for case in order]
        done = 0
        for future in concurrent.futures.as_completed(futures):
            future.result()
            done += 1
            if done % 1000 == 0:
                print('  %d of %d cases, %d differing, %.0fs' % (done, len(cases), len(tally.differing),
                                                              time.time() - started))
                sys.stdout.flush()

    elapsed = time.time() - started
    print()
    print('cases run: %d (data files x switch sets%s, each run by both builds: %d runs)'
          % (tally.cases, ' x new-build environments' if len(args.envs) > 1 else '',
             tally.cases + tally.cases // len(args.envs) if args.envs else 2 * tally.cases))
    print('output files compared: %d, besides standard output, standard error and exit status of every run'
          % tally.files)
    for kit in kits:
        seen = tally.rules.get(kit.name, set())
        never = sorted(set(int(r) for r in kit.rules) - seen)
        print('%s: the old build reported %d of the %d rules%s; %d kinds of data structure error'
              % (kit.name, len(seen & set(int(r) for r in kit.rules)), len(kit.rules),
                 ' (never: %s)' % ' '.join(map(str, never)) if never else '', len(tally.structure.get(kit.name, ()))))
    tally.times.sort(reverse=True)
    print('slowest cases (old, new seconds): %s' % '; '.join('%s %.1f %.1f' % (c, o, n) for o, n, c in tally.times[:5]))
    print('exit statuses met: %s' % ' '.join(str(s) for s in sorted(tally.statuses, key=lambda s: (s is None, s or 0))))
    with open(os.path.join(work, 'coverage.txt'), 'w') as out:
        for kit in kits:
            out.write('%s (%s)\nrules reported by the old build: %s\ndata structure errors met:\n%s\n\n'
                      % (kit.name, kit.directories, ' '.join(map(str, sorted(tally.rules.get(kit.name, ())))),
                         ''.join('    %s\n' % k for k in sorted(tally.structure.get(kit.name, ())))))
    report = os.path.join(work, 'differences.txt')
    tally.differing.sort()
    with open(report, 'w') as out:
        for case_id, argv, diffs in tally.differing:
            out.write('%s: %s\n' % (case_id, ' '.join(argv)))
            for d in diffs:
                out.write('    %s\n' % d)
    if tally.differing:
        print('\nDIFFERENCES in %d of %d cases:' % (len(tally.differing), tally.cases))
        for n, (case_id, argv, diffs) in enumerate(tally.differing):
            if n < args.show:
                print('%s: %s' % (case_id, ' '.join(argv)))
                for d in diffs:
                    print('    ' + d)
            else:
                print('%s: %s' % (case_id, '; '.join(d.split(':')[0] for d in diffs)))
        print('\nin full: %s; the runs of the differing cases: %s/<case>/old and new' % (report, runs_dir))
    else:
        print('differences: none')
        if temporary and not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    print('time: %.0fs' % elapsed)
    return 1 if tally.differing else 0


if __name__ == '__main__':
    sys.exit(main())
