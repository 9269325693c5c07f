#!/usr/bin/env bash
# Discovery and a batch restart on a lossy link: for each panel count and each loss (the share of
# datagrams dropped in each direction on the tool's link), a fresh pair of namespaces with
# scripts/netns-run --loss, panelsim on the devices' side, then
#   zobatch discover --expect N   panels found and the time to the last one (the command ends
#                                 as soon as every panel answered, else at --wait);
#   the window (offscreen)        panels found and when the last record was stored after 刷新
#                                 (bench_app_discovery, as root);
#   zobatch restart --all         with --retry (when zobatch has it): devices with a known
#                                 outcome, restart requests the simulator received, and the
#                                 most restarts one device received.
# Usage (as root, from the source tree, after scripts/setup.sh):
#   bench/cli/lossbench.sh [--counts "500 2000"] [--losses "0 1 5 10"] [--wait S] [--runs N]
#                          [--no-window] [--bin DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
counts="500 2000"
losses="0 1 5 10"
wait=3
runs=1
window=1
bin=$root/build/default/bin
while [ $# -gt 0 ]; do
  case "$1" in
  --counts) counts=$2; shift 2 ;;
  --losses) losses=$2; shift 2 ;;
  --wait) wait=$2; shift 2 ;;
  --runs) runs=$2; shift 2 ;;
  --no-window) window=0; shift ;;
  --bin) bin=$2; shift 2 ;;
  --inner) shift; break ;;
  *) echo "usage: $0 [--counts \"500 2000\"] [--losses \"0 1 5 10\"] [--wait S] [--runs N] [--no-window] [--bin DIR]" >&2; exit 2 ;;
  esac
done

if [ "${1:-}" != run ]; then
  [ "$(id -u)" -eq 0 ] || { echo "lossbench: needs root (two namespaces and a lossy link)" >&2; exit 77; }
  retry=0
  "$bin/zobatch" --help 2>&1 | grep -q -- '--retry' && retry=1
  printf '%-6s %-5s %-8s %-12s %-12s %-14s %-14s %s\n' panels loss tool found last-ms \
    known restarts max/device
  for n in $counts; do
    for loss in $losses; do
      for _ in $(seq "$runs"); do
        "$root/scripts/netns-run" --topology pair --loss "$loss,$loss" -- \
          "$0" --bin "$bin" --wait "$wait" --inner run "$n" "$loss" "$window" "$retry"
      done
    done
  done
  exit 0
fi

# One pair of namespaces: $2 panels at $3 % loss.
n=$2 loss=$3 window=$4 retry=$5
work=$(mktemp -d)
sim=0
cleanup() {
  [ "$sim" -gt 0 ] && kill "$sim" 2>/dev/null && wait "$sim" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# The window first: the benchmark starts its own simulator.
if [ "$window" = 1 ] && [ -x "$bin/bench_app_discovery" ] &&
   [[ " 500 2000 10000 " == *" $n "* ]]; then
  line=$("$bin/bench_app_discovery" --case "$n" --mode root --no-tap --quiet-ms 3000 2>&1 |
         grep -m1 ': found ' || true)
  wfound=$(grep -o 'found [0-9]*/[0-9]*' <<<"$line" | cut -d' ' -f2 || true)
  wlast=$(grep -o "last record stored [0-9.]* ms" <<<"$line" | grep -o "[0-9.]*" || true)
  printf '%-6s %-5s %-8s %-12s %-12s\n' "$n" "$loss%" window "${wfound:-?}" "${wlast:-?}"
fi

ip netns exec "$ZO_NETNS_DEV" "$bin/panelsim" --count "$n" --ip-base 10.77.1.1/16 \
  --password 123456 --record "$work/record" >"$work/sim.out" 2>&1 &
sim=$!
for _ in $(seq 300); do grep -q '^panelsim ready' "$work/sim.out" && break; sleep 0.1; done
grep -q '^panelsim ready' "$work/sim.out" || { cat "$work/sim.out" >&2; exit 1; }
ms() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }

start=$(date +%s%N)
env ZOBATCH_PASSWORD=123456 "$bin/zobatch" --address 10.77.0.1 --wait "$(( wait * 3 ))" --json \
  discover --expect "$n" >"$work/discover.json" 2>"$work/discover.err" || true
took=$(ms "$start")
found=$(grep -o '"mac":' "$work/discover.json" | wc -l)
printf '%-6s %-5s %-8s %-12s %-12s\n' "$n" "$loss%" zobatch "$found/$n" "$took"

if [ "$retry" = 1 ]; then
  : >"$work/record"
  env ZOBATCH_PASSWORD=123456 "$bin/zobatch" --address 10.77.0.1 --wait "$wait" --json \
    --retry 2 restart --all >"$work/restart.json" 2>"$work/restart.err" || true
  selected=$(grep -o '"mac":' "$work/restart.json" | wc -l)
  # Not known: no answer after the last try (the request may or may not have landed).
  unknown=$(grep -o '"status":"[^"]*"' "$work/restart.json" |
            grep -c -i -e 'no answer' -e '未应答' -e '无响应' || true)
  known=$((selected - unknown))
  # Restart requests (command 2) as the simulator received them, and per device (by MAC).
  grep -a '"header":{"command":2,' "$work/record" >"$work/restarts" || true
  sent=$(wc -l <"$work/restarts")
  most=$(grep -o 'netWorkMacAddress\\":\\"[0-9A-F:]*' "$work/restarts" | sort | uniq -c |
         sort -rn | awk 'NR==1{print $1}')
  printf '%-6s %-5s %-8s %-12s %-12s %-14s %-14s %s\n' "$n" "$loss%" restart "$selected/$n" - \
    "$known/$selected" "$sent" "${most:-0}"
fi
