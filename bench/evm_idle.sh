#!/bin/sh
# CPU use of an idle evmsim: starts build/evmsim (or $EVMSIM) on a pseudo-terminal at
# 9600 baud, opens and closes the line once (a closed line must not make it spin), then
# reads its user and system time from /proc/PID/stat over SECONDS seconds (default 10).
# Fails when the use reaches 1 %.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
evmsim=${EVMSIM:-$root/build/evmsim}
seconds=${1:-10}
work=$(mktemp -d)
"$evmsim" --link "$work/evm" --baud 9600 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
tries=0
while [ ! -e "$work/evm" ]; do
  tries=$((tries + 1))
  [ "$tries" -le 100 ] || { echo "evmsim did not start" >&2; exit 1; }
  sleep 0.05
done
printf 'rd\r' > "$work/evm"
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
start=$(cpu_ticks)
sleep "$seconds"
end=$(cpu_ticks)
hz=$(getconf CLK_TCK)
awk -v ticks=$((end - start)) -v hz="$hz" -v s="$seconds" 'BEGIN {
  use = 100 * ticks / (hz * s)
  printf "idle evmsim: %d ticks of CPU in %d s (%.2f %%, goal under 1 %%)\n", ticks, s, use
  exit use >= 1
}'
