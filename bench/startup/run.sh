#!/usr/bin/env bash
# Start-up time and peak memory, launch to a painted login, against a bare Qt dialog program.
#   bench/startup/run.sh [runs] [build folder]
# Both programs run on the offscreen platform (QT_QPA_PLATFORM=offscreen; set another to
# measure on a display). "first run" is a new user's first start: a fresh template in a fresh
# program folder, and empty settings and cache folders, each time; "warm start" reuses one
# program folder and one user. Uses hyperfine when installed, else a loop.
set -euo pipefail

runs=${1:-20}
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

if command -v hyperfine >/dev/null; then
  hyperfine -N --warmup 3 --runs "$runs" --export-markdown "$work/times.md" --export-json "$work/times.json" \
    -n anchor "$anchor" \
    -n "warm start" "env TAVOLI_HOME=$work/warm $program" \
    -n "first run" --prepare "sh -c '$fresh'" "env TAVOLI_HOME=$work/first $newuser $program"
  cat "$work/times.md"
  # Medians too: one run held up by the machine moves a mean, not a median.
  python3 - "$work/times.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
anchor = results[0]["median"]
for r in results:
    print(f"median {r['command']:<11} {r['median'] * 1000:6.1f} ms  {r['median'] / anchor:.2f}x")
PY
else
  for name in anchor warm first; do
    total=0
    for _ in $(seq "$runs"); do
      case $name in
        anchor) start=$(date +%s%N); "$anchor"; end=$(date +%s%N) ;;
        warm) start=$(date +%s%N); TAVOLI_HOME=$work/warm "$program"; end=$(date +%s%N) ;;
        first) sh -c "$fresh"; start=$(date +%s%N); env TAVOLI_HOME=$work/first $newuser "$program"; end=$(date +%s%N) ;;
      esac
      total=$((total + end - start))
    done
    echo "$name: mean $((total / runs / 1000000)) ms over $runs runs"
  done
fi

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
