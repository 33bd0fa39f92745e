#!/usr/bin/env python3
"""The goal table: whole runs of kavlo-validate against yardsticks on the same files.

    bench/goals.sh [--records N] [--rounds R] [--threads 1,2,4,8] [--scratch DIR] [--quick]

bench/goals.sh builds the bench preset (Release) and runs this. It writes data files of
N records (default 1,000,000) with kavlo-bench-data and the sample kit: clean records
comma-separated with a quoted line in ten (csv), as a spreadsheet exports them, every
text cell quoted (quoted), and fixed-length (fixed); and every record faulty (faulty,
comma-separated). Then, in R rounds (default 5), each case runs once a round, in turn,
so that a change in the machine's load falls on every case alike; the table gives each
case's median time, its peak resident memory, and its ratio to its yardstick:

  naive      kavlo-naive-split: fgets and a split on commas (or the fixed places), -O2
  cat        cat of the data file to /dev/null
  write      dd of as many bytes as the run wrote, to a file beside its outputs

  one thread, clean      KAVLO_THREADS=1, default switches with -e0  vs naive
  all cores, clean       the automatic thread count                  vs cat
  all cores, faulty      default mode and automated mode (-f1 -orecords.out, standard
                         error to a file): vs write of the bytes the run wrote
  threads                KAVLO_THREADS=1, 2, 4, 8 and the automatic count over the
                         quoted file and the faulty file in automated mode
  1-record run           start to exit of a run over one clean record (median of 30)

Each run's console output goes to /dev/null but automated mode's standard error, which
the calling system reads, and which goes to a file. The machine's load average is
printed before and after.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
BUILD = os.path.join(ROOT, 'build-bench')
PROGRAM = os.path.join(BUILD, 'kavlo-validate')
MAKE_DATA = os.path.join(BUILD, 'bench', 'kavlo-bench-data')
NAIVE = os.path.join(BUILD, 'bench', 'kavlo-naive-split')
KIT = os.path.join(BUILD, 'kit')
KIT_FILES = ('05046va.csv', 'postcode.csv', 'subjcode.csv', '05046rl.csv', '05046.bin')


# A child's peak resident memory as the kernel counts it holds the peak of whatever
# process it was started from, so each run is started from GNU time, which is smaller
# than any run measured; without it the peaks are not given.
TIME = shutil.which('time', path='/usr/bin:/bin')


def run(argv, cwd, env=None, stdout=None, stderr=None, peak=True):
    """Runs argv to its exit; returns (seconds, peak resident KiB or -1)."""
    environment = dict(os.environ)
    environment.pop('KAVLO_THREADS', None)
    environment.pop('KAVLO_BLOCK_LINES', None)
    environment.update(env or {})
    out = open(stdout, 'wb') if stdout else subprocess.DEVNULL
    err = open(stderr, 'wb') if stderr else subprocess.DEVNULL
    peak_file = os.path.join(cwd, '.peak')
    launcher = [TIME, '-f', '%M', '-o', peak_file] if TIME and peak else []
    try:
        start = time.perf_counter()
        status = subprocess.call(launcher + argv, cwd=cwd, env=environment, stdout=out, stderr=err)
        seconds = time.perf_counter() - start
    finally:
        for f in (out, err):
            if f is not subprocess.DEVNULL:
                f.close()
    if status not in (0, 1):
        sys.exit('%s ended with status %d' % (' '.join(argv), status))
    if not launcher:
        return seconds, -1
    with open(peak_file) as f:
        return seconds, int(f.read().split()[-1])


class Case:
    def __init__(self, name, argv, env=None, stderr_file=None, outputs=(), yardstick=None, kind=''):
        self.name = name
        self.argv = argv
        self.env = env or {}
        self.stderr_file = stderr_file  # automated mode's error stream
        self.outputs = outputs          # files whose bytes the run wrote
        self.yardstick = yardstick      # name of the case it is measured against
        self.kind = kind
        self.times = []
        self.peaks = []
        self.bytes_written = 0


def bytes_in(directory, names):
    return sum(os.path.getsize(os.path.join(directory, n)) for n in names if os.path.exists(os.path.join(directory, n)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--records', type=int, default=1000000)
    parser.add_argument('--rounds', type=int, default=5)
    parser.add_argument('--threads', default='1,2,4,8', help='thread counts of the threads table, besides the automatic')
    parser.add_argument('--scratch', default=os.path.join(BUILD, 'bench', 'goals'))
    parser.add_argument('--quick', action='store_true', help='one round of 100,000 records')
    args = parser.parse_args()
    if args.quick:
        args.records, args.rounds = 100000, 1
    scratch = os.path.abspath(args.scratch)
    os.makedirs(scratch, exist_ok=True)
    for name in KIT_FILES:
        shutil.copy(os.path.join(KIT, name), scratch)
    files = {}
    for name, layout, mix in (('csv', 'csv', 'clean'), ('quoted', 'quoted', 'clean'), ('fixed', 'fixed', 'clean'),
                              ('faulty', 'csv', 'every')):
        path = os.path.join(scratch, '%s_%d.dat' % (name, args.records))
        if not os.path.exists(path):
            subprocess.run([MAKE_DATA, path, str(args.records), layout, KIT, mix], check=True, stdout=subprocess.DEVNULL)
        files[name] = path
    one = os.path.join(scratch, 'one.dat')
    subprocess.run([MAKE_DATA, one, '1', 'csv', KIT, 'clean'], check=True, stdout=subprocess.DEVNULL)

    cases = []
    for name in ('csv', 'quoted', 'fixed'):
        tf = ['-tf'] if name == 'fixed' else []
        cases.append(Case('naive ' + name, [NAIVE, files[name], 'fixed' if name == 'fixed' else 'csv']))
        cases.append(Case('cat ' + name, ['cat', files[name]]))
        cases.append(Case('clean %s, one thread' % name, [PROGRAM, files[name], '-e0'] + tf,
                          env={'KAVLO_THREADS': '1'}, yardstick='naive ' + name, kind='one'))
        cases.append(Case('clean %s, all cores' % name, [PROGRAM, files[name], '-e0'] + tf,
                          yardstick='cat ' + name, kind='all'))
    faulty = files['faulty']
    cases.append(Case('faulty default, all cores', [PROGRAM, faulty, '-e0'], outputs=('05046.err', '05046.INF'),
                      kind='write'))
    automated_outputs = ('stream.txt', 'records.out', '00000001.ERRORS', '00000001.WARNINGS', '00000001.SUMMARY',
                         '00000001.INF')
    cases.append(Case('faulty automated, all cores', [PROGRAM, faulty, '-e0', '-f1', '-orecords.out'],
                      stderr_file='stream.txt', outputs=automated_outputs, kind='write'))
    counts = [c for c in args.threads.split(',') if c] + ['auto']
    for count in counts:
        env = {} if count == 'auto' else {'KAVLO_THREADS': count}
        label = 'automatic' if count == 'auto' else count
        cases.append(Case('threads %s, clean quoted' % label, [PROGRAM, files['quoted'], '-e0'], env=env,
                          yardstick='cat quoted', kind='threads'))
        cases.append(Case('threads %s, faulty automated' % label, [PROGRAM, faulty, '-e0', '-f1', '-orecords.out'],
                          env=env, stderr_file='stream.txt', outputs=automated_outputs, kind='threads'))

    print('%d records a file; %d rounds; %d cores; load average %s' % (args.records, args.rounds, os.cpu_count(),
                                                                      ' '.join('%.1f' % x for x in os.getloadavg())))
    sys.stdout.flush()
    writes = {}
    for r in range(args.rounds):
        for case in cases:
            stderr = os.path.join(scratch, case.stderr_file) if case.stderr_file else None
            seconds, peak = run(case.argv, scratch, case.env, stderr=stderr)
            case.times.append(seconds)
            case.peaks.append(peak)
            if case.outputs:
                case.bytes_written = bytes_in(scratch, case.outputs)
                # The same bytes written alone, as dd writes them, to a file beside the outputs.
                blocks, rest = divmod(case.bytes_written, 1 << 16)
                dd = ['dd', 'if=/dev/zero', 'of=' + os.path.join(scratch, 'dd.out'), 'bs=65536', 'count=%d' % blocks]
                seconds_dd, _ = run(dd, scratch, peak=False)
                if rest:
                    with open(os.path.join(scratch, 'dd.out'), 'ab') as f:
                        f.write(b'\0' * rest)
                writes.setdefault(case.name, []).append(seconds_dd)
        print('round %d of %d done; load average %s' % (r + 1, args.rounds, ' '.join('%.1f' % x for x in os.getloadavg())))
        sys.stdout.flush()
    one_times = []
    for _ in range(30):
        one_times.append(run([PROGRAM, one], scratch, peak=False)[0])

    by_name = {c.name: c for c in cases}
    median = lambda xs: statistics.median(xs)  # noqa: E731
    print('\n%-32s %10s %10s %10s  %s' % ('case', 'median s', 'peak KiB', 'ratio', 'against'))
    for case in cases:
        t = median(case.times)
        against, ratio = '', ''
        if case.yardstick:
            y = median(by_name[case.yardstick].times)
            against, ratio = case.yardstick, '%.2fx' % (t / y)
        elif case.name in writes:
            y = median(writes[case.name])
            against, ratio = 'write of %d bytes (%.3f s)' % (case.bytes_written, y), '%.2fx' % (t / y)
        print('%-32s %10.3f %10d %10s  %s' % (case.name, t, max(case.peaks), ratio, against))
    print('%-32s %10.4f' % ('1-record run', median(one_times)))
    print('\nload average at the end: %s' % ' '.join('%.1f' % x for x in os.getloadavg()))
    return 0


if __name__ == '__main__':
    sys.exit(main())
