#!/usr/bin/env bash
# End to end: the real program, started in a folder of its own, finds 25 simulated panels in the
# devices' namespace, lists them and writes its window picture (offscreen).
# Usage (inside scripts/netns-run --topology pair): program_discovery.sh PROGRAM PANELSIM
set -euo pipefail
program=$1
panelsim=$2
[ -n "${ZO_NETNS_DEV:-}" ] || { echo "needs the pair topology" >&2; exit 77; }
work=$(mktemp -d)
sim=0
cleanup() {
  [ "$sim" -gt 0 ] && kill "$sim" 2>/dev/null && wait "$sim" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
ip netns exec "$ZO_NETNS_DEV" "$panelsim" --count 25 --ip-base 10.77.1.1/16 \
  --add-addresses "$ZO_DEV_IFACE" --state "$work/state.json" >"$work/sim.out" 2>&1 &
sim=$!
for _ in $(seq 100); do
  grep -q '^panelsim ready' "$work/sim.out" && break
  sleep 0.1
done
grep -q '^panelsim ready' "$work/sim.out" || { cat "$work/sim.out" >&2; exit 1; }

cd "$work"
export XDG_RUNTIME_DIR=$work QT_QPA_PLATFORM=offscreen
out=$("$program" --demo-screenshot "$work/window.png" 2>"$work/err")
cat "$work/err" >&2
[ "$out" = "$work/window.png" ] || { echo "printed '$out'" >&2; exit 1; }
grep -qx 'devices listed: 25' "$work/err" || { echo "not all 25 panels listed" >&2; exit 1; }
[ "$(head -c 8 "$work/window.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
  { echo "no PNG written" >&2; exit 1; }
# The day's log file is in the working folder and starts with the version line. (grep reads the
# file itself: behind a pipe, its early exit would end cat with SIGPIPE, a failure to pipefail.)
head -n 1 "$work"/*.log | grep -q 'VERSION:V1.1.1.230712A' ||
  { echo "no version line in the log" >&2; exit 1; }
echo "program listed 25 panels and wrote its window picture"
