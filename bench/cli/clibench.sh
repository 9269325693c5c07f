#!/usr/bin/env bash
# zobatch at fleet size: discover of N simulated panels answering in 3 interleaved fragments, and
# restart --all of them, run as root and as an ordinary user (receive buffer capped by
# net.core.rmem_max). Prints per run: found/total, how long the command ran past --wait (discover)
# or after the last reply arrived (restart), and the results lost.
# Usage (as root): scripts/netns-run --topology pair -- bench/cli/clibench.sh ZOBATCH PANELSIM [N] [WAIT]
set -euo pipefail
zobatch=$1
panelsim=$2
count=${3:-2000}
wait=${4:-3}
[ -n "${ZO_NETNS_DEV:-}" ] || { echo "needs the pair topology of netns-run" >&2; exit 77; }
work=$(mktemp -d)
chmod 755 "$work"
sim=0
cleanup() {
  [ "$sim" -gt 0 ] && kill "$sim" 2>/dev/null && wait "$sim" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
ip netns exec "$ZO_NETNS_DEV" "$panelsim" --count "$count" --ip-base 10.77.1.1/16 \
  --add-addresses "$ZO_DEV_IFACE" --fragment 3 --interleave --password 123456 >"$work/sim.out" 2>&1 &
sim=$!
for _ in $(seq 300); do grep -q '^panelsim ready' "$work/sim.out" && break; sleep 0.1; done
grep -q '^panelsim ready' "$work/sim.out" || { cat "$work/sim.out" >&2; exit 1; }
sleep 1  # the added addresses settle
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); net.core.rmem_max=$(sysctl -n net.core.rmem_max)"
failed=0
for mode in root nobody; do
  run=()
  [ "$mode" = nobody ] && run=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  start=$(date +%s%N)
  "${run[@]}" env ZOBATCH_PASSWORD=123456 "$zobatch" --address 10.77.0.1 --wait "$wait" --json -v \
    discover --stats >"$work/discover.json" 2>"$work/discover.err"
  end=$(date +%s%N)
  found=$(grep -c '"mac":' "$work/discover.json" || true)
  past=$(( (end - start) / 1000000 - wait * 1000 ))
  echo "$mode discover: $found/$count listed, command ended $past ms after --wait (${wait}s)" \
       "(process start included); $(grep -o '"stats":{[^}]*}' "$work/discover.json")"
  [ "$found" -eq "$count" ] || failed=1
  "${run[@]}" env ZOBATCH_PASSWORD=123456 "$zobatch" --address 10.77.0.1 --wait "$wait" --json -v \
    restart --all >"$work/restart.json" 2>"$work/restart.err" || true
  ok=$(grep -c '"status":"成功"' "$work/restart.json" || true)
  tail=$(grep -o 'results printed [0-9.]* ms after the last' "$work/restart.err" | grep -o '[0-9.]* ms' || echo '? ms')
  selected=$(grep -c '"mac":' "$work/restart.json" || true)
  echo "$mode restart --all: $ok/$selected results 成功, $((selected - ok)) lost;" \
       "last result printed $tail after the last reply was taken"
  [ "$ok" -eq "$count" ] || failed=1
done
exit $failed
