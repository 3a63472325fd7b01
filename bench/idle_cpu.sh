#!/usr/bin/env bash
# CPU used by the idle display with the built-in slideshow: the display and every process
# it started (the web engine's), in clock ticks from /proc over a measuring window, as a
# percentage of one core. Runs on the X display in $DISPLAY (xcb) unless QT_QPA_PLATFORM
# says otherwise.
# Usage: bench/idle_cpu.sh [TavroDisplay] [seconds=60] [settle seconds=15]
set -euo pipefail
exe=$(realpath "${1:-build/TavroDisplay}")
secs=${2:-60}
settle=${3:-15}
platform=${QT_QPA_PLATFORM:-xcb}

dir=$(mktemp -d "$(dirname "$exe")/idle_tmp.XXXXXX")
cleanup() {
  [[ -n "${pid:-}" ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
ln "$exe" "$dir/TavroDisplay" 2>/dev/null || cp "$exe" "$dir/TavroDisplay"
mkdir -p "$dir/Settings"

free_port() {
  python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}
(cd "$dir" && QT_QPA_PLATFORM=$platform exec ./TavroDisplay -mode=udp -port="$(free_port)" \
  -discport="$(free_port)" >"$dir/output.txt" 2>&1) &
pid=$!

# The display and all its descendants.
tree() {
  local todo=("$1") out=()
  while ((${#todo[@]})); do
    local p=${todo[0]}
    todo=("${todo[@]:1}")
    out+=("$p")
    for c in $(cat /proc/"$p"/task/*/children 2>/dev/null); do todo+=("$c"); done
  done
  echo "${out[@]}"
}
# "pid ticks name" per process (utime + stime), one a line.
per_process() {
  for p in $(tree "$pid"); do
    local stat
    stat=$(cat /proc/"$p"/stat 2>/dev/null) || continue
    local name=${stat#*(}
    name=${name%%)*}
    stat=${stat##*) }  # the fields after the command name
    read -r -a f <<<"$stat"
    echo "$p $((f[11] + f[12])) $name"
  done
}

# Settled: the web engine's processes are up (three or more in the tree), then `settle`
# seconds more for the page to load and the slideshow to start.
for ((i = 0; i < 120; ++i)); do
  (($(tree "$pid" | wc -w) >= 3)) && break
  sleep 1
done
sleep "$settle"
kill -0 "$pid" 2>/dev/null || { echo "the display ended early:" >&2; cat "$dir/output.txt" >&2; exit 1; }
procs=$(tree "$pid" | wc -w)
before=$(per_process)
sleep "$secs"
after=$(per_process)
# Per process: ticks in the window (a process new in the window counts from 0).
report=$(awk 'NR == FNR { t[$1] = $2; next } { print $1, $2 - ($1 in t ? t[$1] : 0), $3 }' \
  <(echo "$before") <(echo "$after"))
echo "$report" | sort -k2 -n -r | sed 's/^/  /' >&2
t0=0
t1=$(echo "$report" | awk '{ s += $2 } END { print s + 0 }')
hz=$(getconf CLK_TCK)
pct=$(awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$secs" 'BEGIN { printf "%.3f", 100 * d / hz / s }')
echo "idle with the slideshow: $procs processes, $((t1 - t0)) ticks in $secs s on $platform"
echo "BENCH idle_cpu_slideshow $pct %core"
