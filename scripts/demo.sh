#!/usr/bin/env bash
# The demonstration: installs what is missing, builds, and starts the tool against 25 simulated
# panels, both inside private network namespaces (nothing reaches the machine's own network).
# With a display the real window opens: press "刷新" to see the panels. Without one the window
# runs offscreen, performs the discovery itself, saves a screenshot and prints its path.
# Usage: scripts/demo.sh [--count N] [--screenshot FILE.png]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
count=25
shot="$root/build/default/demo/ZOBatchConfiguration.png"
while [ $# -gt 0 ]; do
  case "$1" in
    --count) count=$2; shift 2 ;;
    --screenshot) shot=$2; shift 2 ;;
    *) echo "demo.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
case "$shot" in /*) ;; *) shot="$PWD/$shot" ;; esac

"$root/scripts/setup.sh"
bin="$root/build/default/bin"
work="$root/build/default/demo"
mkdir -p "$work" "$(dirname "$shot")"

# The part that runs inside the harness, in the tool's namespace.
inner=$(cat <<'INNER'
set -euo pipefail
log="$ZO_DEMO_WORK/panelsim.log"
ip netns exec "$ZO_NETNS_DEV" "$ZO_DEMO_BIN/panelsim" --count "$ZO_DEMO_COUNT" \
  --ip-base 10.77.1.1/16 --add-addresses "$ZO_DEV_IFACE" >"$log" 2>&1 &
sim=$!
trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  grep -q '^panelsim ready' "$log" 2>/dev/null && break
  kill -0 "$sim" 2>/dev/null || { cat "$log" >&2; exit 1; }
  sleep 0.1
done
grep -q '^panelsim ready' "$log" || { echo "demo: panelsim did not start" >&2; exit 1; }
cd "$ZO_DEMO_WORK"
if [ -n "${DISPLAY:-}" ] && [ -z "${ZO_DEMO_OFFSCREEN:-}" ]; then
  echo "demo: $ZO_DEMO_COUNT simulated panels answer on $ZO_DEV_ADDR's link; the tool's address is $ZO_TOOL_ADDR."
  echo "demo: press 刷新 (refresh) in the window to list them."
  "$ZO_DEMO_BIN/ZOBatchConfiguration"
else
  QT_QPA_PLATFORM=offscreen "$ZO_DEMO_BIN/ZOBatchConfiguration" --demo-screenshot "$ZO_DEMO_SHOT"
fi
INNER
)

export ZO_DEMO_BIN="$bin" ZO_DEMO_WORK="$work" ZO_DEMO_COUNT="$count" ZO_DEMO_SHOT="$shot"
set +e
"$root/scripts/netns-run" --topology pair -- bash -c "$inner"
rc=$?
set -e
if [ "$rc" -eq 77 ]; then
  echo "demo: private network namespaces cannot be made here (run as root); nothing was started." >&2
fi
exit "$rc"
