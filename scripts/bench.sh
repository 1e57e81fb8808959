#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the benchmarks (when needed), runs every bench_* program of the build folder and prints,
# for every figure, our time, each yardstick's time and the ratio between them.
#
# Usage: scripts/bench.sh [build-folder] [extra Google Benchmark arguments...]
#   build folder   first argument, else $ZOR_BUILD_DIR, else build/ at the top of the tree
#   BENCH_FILTER   a regular expression: only matching benchmarks run (--benchmark_filter)
#   BENCH_VERBOSE  1: show each program's own console output as well
#   BENCH_JOBS     parallel build jobs (default: the number of processors)
#   BENCH_PROGRAMS names of the programs to build and run (default: every bench/bench_*.cpp)
#   BENCH_REPEATS  runs of every benchmark, in random order within each program, so that a
#                  figure and its yardstick are measured over the same stretch of time and a
#                  slow minute of the machine does not fall on one of them alone; the median is
#                  shown (default 3; 1 runs each benchmark once, in the order written)
#
# Naming convention, followed by every bench/bench_*.cpp:
#   BM_<Figure>_Ours[/<args>]          our code for one figure
#   BM_<Figure>_<Yardstick>[/<args>]   something to compare it with, for the same figure and
#                                      arguments: _Yardstick, _Fftw, _Kiss, ...
#   BM_Ours[/<args>], BM_<Yardstick>[/<args>]
#                                      the same when a program measures a single figure; the
#                                      program's name then names the figure (BM_Ours/1024 pairs
#                                      with BM_Fftw/1024 and BM_Kiss/1024)
# The role is the word after the last "_" of the name before the first "/"; the figure is what
# lies between "BM_" and that "_". Benchmarks pair when they come from the same program and have
# the same figure and arguments; run modifiers (real_time, iterations:N, repeats:N, threads:N,
# min_time:X) do not count for pairing. A figure may have several yardsticks: one ratio each.
# Ratio = our time / the yardstick's time, so below 1 means we are faster. Times are wall-clock
# per iteration; with repetitions the median is used. A benchmark without a partner is listed
# with its time alone.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"

build="${ZOR_BUILD_DIR:-$top/build}"
if [ $# -gt 0 ] && [[ "$1" != -* ]]; then
  build="$1"
  shift
fi
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac

python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3

# Build the benchmark programs (configuring the folder first if it is new).
if [ ! -f "$build/CMakeCache.txt" ]; then
  generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  cmake -S "$top" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
targets=()
if [ -n "${BENCH_PROGRAMS:-}" ]; then
  read -r -a targets <<<"$BENCH_PROGRAMS"
else
  for src in "$top"/bench/bench_*.cpp; do
    [ -e "$src" ] || continue
    targets+=("$(basename "$src" .cpp)")
  done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "No benchmarks in $top/bench." >&2
  exit 1
fi
# A benchmark that does not build is reported; the others still run.
build_failed=0
for name in "${targets[@]}"; do
  cmake --build "$build" --parallel "${BENCH_JOBS:-$(nproc)}" --target "$name" ||
    { echo "$name did not build." >&2; build_failed=1; }
done

results="$(mktemp -d)"
trap 'rm -rf "$results"' EXIT

filter=()
[ -n "${BENCH_FILTER:-}" ] && filter=("--benchmark_filter=$BENCH_FILTER")
repeats="${BENCH_REPEATS:-3}"
if [ "$repeats" -gt 1 ] 2>/dev/null; then
  filter+=("--benchmark_repetitions=$repeats" "--benchmark_enable_random_interleaving=true")
fi
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

failed=$build_failed
for name in "${targets[@]}"; do
  program="$build/bench/$name"
  [ -f "$program" ] && [ -x "$program" ] || { echo "$name was not built" >&2; continue; }
  echo "running $name ..." >&2
  # What the programs before wrote goes to the disk now, not in the middle of this one's figures.
  sync
  args=("--benchmark_out=$results/$name.json" "--benchmark_out_format=json" "${filter[@]}" "$@")
  if [ "${BENCH_VERBOSE:-0}" = 1 ]; then
    "$program" "${args[@]}" || { echo "$name failed" >&2; failed=1; }
  elif ! "$program" "${args[@]}" >"$results/$name.log" 2>&1; then
    echo "$name failed:" >&2
    tail -n 20 "$results/$name.log" >&2
    failed=1
  fi
done

"$python" - "$results" <<'EOF'
import json, os, re, sys

folder = sys.argv[1]
modifier = re.compile(r'^(real_time|process_time|manual_time|'
                      r'(iterations|repeats|threads|min_time|min_warmup_time):.*)$')
to_ns = {'ns': 1.0, 'us': 1e3, 'ms': 1e6, 's': 1e9}


def split(name):
    base, _, args = name.partition('/')
    if not base.startswith('BM_'):
        return None
    figure, _, role = base[3:].rpartition('_')
    kept = [a for a in args.split('/') if a and not modifier.match(a)]
    return figure, role, '/'.join(kept)


def show(ns):
    for unit, scale in (('s', 1e9), ('ms', 1e6), ('us', 1e3)):
        if ns >= scale:
            return '%8.3f %-2s' % (ns / scale, unit)
    return '%8.1f %-2s' % (ns, 'ns')


rows = []
for file in sorted(os.listdir(folder)):
    if not file.endswith('.json'):
        continue
    program = file[:-5]
    with open(os.path.join(folder, file)) as f:
        try:
            data = json.load(f)
        except ValueError:
            print('%s: unreadable results' % program)
            continue
    runs = data.get('benchmarks', [])
    aggregated = {b.get('run_name') for b in runs if b.get('run_type') == 'aggregate'}
    figures = {}  # (figure, args) -> {role: ns}
    order = []
    for b in runs:
        if b.get('error_occurred'):
            print('%s: %s failed: %s' % (program, b.get('name'), b.get('error_message', '')))
            continue
        if b.get('run_type') == 'aggregate':
            if b.get('aggregate_name') != 'median':
                continue
        elif b.get('run_name') in aggregated:
            continue
        parts = split(b.get('run_name') or b['name'])
        if parts is None:
            continue
        figure, role, args = parts
        key = (figure, args)
        if key not in figures:
            figures[key] = {}
            order.append(key)
        figures[key][role] = b['real_time'] * to_ns.get(b.get('time_unit', 'ns'), 1.0)
    for key in order:
        figure, args = key
        label = figure or re.sub(r'^bench_', '', program)
        if args:
            label += '/' + args
        roles = figures[key]
        ours = roles.get('Ours')
        others = [r for r in roles if r != 'Ours']
        if ours is None or not others:
            for r, ns in roles.items():
                rows.append((program, label, show(ns) if r == 'Ours' else '', r if r != 'Ours' else '',
                             '' if r == 'Ours' else show(ns), ''))
            continue
        for r in others:
            rows.append((program, label, show(ours), r, show(roles[r]), '%8.2f' % (ours / roles[r])))

if not rows:
    print('No results.')
    sys.exit(0)
header = ('program', 'figure', 'ours', 'yardstick', 'its time', 'ratio')
widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
line = '  '.join('%-*s' % (widths[i], header[i]) for i in range(len(header))).rstrip()
print(line)
print('-' * len(line))
for r in rows:
    print('  '.join('%-*s' % (widths[i], r[i]) for i in range(len(r))).rstrip())
EOF
exit $failed
