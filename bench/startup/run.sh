#!/usr/bin/env bash
# Start-up time and peak memory, launch to a painted login, against a bare Qt dialog program.
#   bench/startup/run.sh [runs] [build folder]
# Both programs run on the offscreen platform (QT_QPA_PLATFORM=offscreen; set another to
# measure on a display). "first run" is a new user's first start: a fresh template in a fresh
# program folder, and empty settings and cache folders, each time; "warm start" reuses one
# program folder and one user. The three run in turns, round after round, the order reversed in
# every other round; each start is set against the anchor's start of its own round, and the
# medians of those ratios are printed, as every bench judges (bench/BenchSupport.h).
set -euo pipefail

runs=${1:-21}
build=${2:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build}
program=$build/bin/tavoli
template=$build/bin/RovirUVU.emp
anchor=$build/bench/bench_startup_anchor
for file in "$program" "$template" "$anchor"; do
  [ -e "$file" ] || { echo "missing $file: build first" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export XDG_CONFIG_HOME=$work/config HOME=$work/home XDG_RUNTIME_DIR=$work/runtime
export TAVOLI_QUIT_AT_LOGIN=1 LC_ALL=C.UTF-8
mkdir -p "$XDG_CONFIG_HOME" "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# The sync writes out what the preparation removed and copied before the clock starts: without it
# the kernel does that work during the measured start, about 3 ms of it here.
fresh="rm -rf $work/first $work/newuser && mkdir -p $work/first $work/newuser/config && cp $template $work/first/ && sync"
newuser="HOME=$work/newuser XDG_CONFIG_HOME=$work/newuser/config"
mkdir -p "$work/warm"
cp "$template" "$work/warm/"
TAVOLI_HOME=$work/warm "$program" # the first start upgrades; later ones are warm

python3 - "$runs" "$anchor" "$program" "$work" "$fresh" <<'PY'
import os, statistics, subprocess, sys, time
runs, anchor, program, work, fresh = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]
newuser = {"HOME": f"{work}/newuser", "XDG_CONFIG_HOME": f"{work}/newuser/config"}
starts = {
    "anchor": ([anchor], {}),
    "warm start": ([program], {"TAVOLI_HOME": f"{work}/warm"}),
    "first run": ([program], {"TAVOLI_HOME": f"{work}/first", **newuser}),
}
def start(name):
    command, extra = starts[name]
    if name == "first run":
        subprocess.run(["sh", "-c", fresh], check=True)
    began = time.perf_counter()
    subprocess.run(command, env={**os.environ, **extra}, check=True)
    return time.perf_counter() - began
for name in starts:  # warm-up
    start(name)
times = {name: [] for name in starts}
for round in range(runs):
    order = list(starts) if round % 2 == 0 else list(reversed(starts))
    for name in order:
        times[name].append(start(name))
for name, each in times.items():
    ratios = [t / a for t, a in zip(each, times["anchor"])]
    print(f"median {name:<11} {statistics.median(each) * 1000:6.1f} ms  {statistics.median(ratios):.2f}x "
          f"(rounds {min(ratios):.2f}-{max(ratios):.2f})")
PY

# Peak resident memory, the median of five runs each.
peak() {
  local values=()
  for _ in 1 2 3 4 5; do
    local user=
    [ "$1" = first ] && sh -c "$fresh" && user=$newuser
    values+=("$( { /usr/bin/time -f '%M' env TAVOLI_HOME="$work/$1" $user "${@:2}" >/dev/null; } 2>&1 | tail -1)")
  done
  printf '%s\n' "${values[@]}" | sort -n | sed -n 3p
}
echo "peak RSS, KiB (median of 5):"
echo "  anchor      $(peak warm "$anchor")"
echo "  warm start  $(peak warm "$program")"
echo "  first run   $(peak first "$program")"
echo "shared libraries: anchor $(ldd "$anchor" | wc -l), tavoli $(ldd "$program" | wc -l)"
