#!/usr/bin/env bash
# The isolation harness itself: CMD never runs in this namespace, results pass through, and no
# namespace or process of a run outlives it, whether CMD ends, a set-up step fails or a signal
# arrives. Sends nothing anywhere. Usage: netns_run_test.sh PATH/TO/netns-run
set -u
harness=$1
host_ns=$(readlink /proc/self/ns/net)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
passed=0

check() { # description, then a command that must succeed
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    echo "FAIL: $what" >&2
    failed=$((failed + 1))
  fi
}

# Namespaces that carry the process id of run $1.
namespaces_of() { ip netns list 2>/dev/null | cut -d' ' -f1 | grep -E -- "^zo-[a-z]+-$1\$"; }
# Gone, or a zombie that nobody reaps (what is left of a process whose parent has ended).
ended() { [ ! -e "/proc/$1" ] || grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null; }
none_left() { [ -z "$(namespaces_of "$1")" ]; }

# --- usage errors never run anything
"$harness" --topology bogus -- touch "$work/ran" 2>/dev/null
check "an unknown topology is a usage error" [ $? -eq 2 ]
"$harness" --topology single -- 2>/dev/null
check "a missing command is a usage error" [ $? -eq 2 ]
check "nothing ran on a usage error" [ ! -e "$work/ran" ]

# --- single: a namespace of its own with loopback alone, up; the exit code passes through
"$harness" --topology single -- bash -c '
  readlink /proc/self/ns/net >"$1/ns"
  ip -o link show | cut -d: -f2 | tr -d " " >"$1/links"
  ip -o link show lo | grep -q "[<,]UP[,>]" && touch "$1/lo-up"
  exit 5' single "$work"
rc=$?
if [ $rc -eq 77 ]; then
  echo "SKIP: no network namespace can be made here" >&2
  exit 77
fi
check "single: the exit code of CMD is returned" [ $rc -eq 5 ]
check "single: CMD ran outside the host's namespace" [ -s "$work/ns" ] && [ "$(cat "$work/ns")" != "$host_ns" ]
check "single: loopback is the only link" [ "$(cat "$work/links" 2>/dev/null)" = lo ]
check "single: loopback is up" [ -e "$work/lo-up" ]

if [ "$(id -u)" -ne 0 ]; then
  echo "$passed passed, $failed failed (pair topology needs root: not checked)"
  [ $failed -eq 0 ]
  exit
fi

# --- pair: CMD in the tool's namespace, the devices' host reachable by name, all gone after
"$harness" --topology pair -- bash -c '
  w=$1
  readlink /proc/self/ns/net >"$w/ns"
  ip netns identify $$ >"$w/identify"
  echo "$ZO_NETNS_TOOL" >"$w/tool"
  ip -o -4 addr show dev "$ZO_TOOL_IFACE" | grep -q " $ZO_TOOL_ADDR/" && touch "$w/tool-addr"
  ip -n "$ZO_NETNS_DEV" -o -4 addr show dev "$ZO_DEV_IFACE" | grep -q " $ZO_DEV_ADDR/" &&
    touch "$w/dev-addr"
  # Left running in the devices host, as a simulator would be.
  ip netns exec "$ZO_NETNS_DEV" sleep 300 &
  echo $! >"$w/straggler"
  exit 3' pair "$work" &
run=$!
wait $run
rc=$?
check "pair: the exit code of CMD is returned" [ $rc -eq 3 ]
check "pair: CMD ran outside the host's namespace" [ -s "$work/ns" ] && [ "$(cat "$work/ns")" != "$host_ns" ]
check "pair: CMD ran in the tool's namespace" [ "$(cat "$work/identify" 2>/dev/null)" = "$(cat "$work/tool" 2>/dev/null)" ]
check "pair: the tool's address is on its interface" [ -e "$work/tool-addr" ]
check "pair: the devices' address is on their interface" [ -e "$work/dev-addr" ]
check "pair: no namespace is left" none_left $run
straggler=$(cat "$work/straggler" 2>/dev/null || echo 0)
check "pair: what CMD left running has ended" ended "$straggler"

# --- a failing set-up step: CMD never runs, and no namespace is left behind
real_ip=$(command -v ip)
mkdir -p "$work/bin"
cat >"$work/bin/ip" <<EOF
#!/usr/bin/env bash
case " \$* " in *" \$ZO_TEST_FAIL_IP "*) exit 1 ;; esac
exec "$real_ip" "\$@"
EOF
chmod +x "$work/bin/ip"
for step in veth addr exec; do
  rm -f "$work/ran"
  PATH="$work/bin:$PATH" ZO_TEST_FAIL_IP=$step "$harness" --topology triple -- touch "$work/ran" \
    2>/dev/null &
  run=$!
  wait $run
  rc=$?
  check "failing '$step': reported as a failure or a skip, not success ($rc)" [ $rc -ne 0 ]
  check "failing '$step': CMD did not run" [ ! -e "$work/ran" ]
  check "failing '$step': no namespace is left" none_left $run
done

# --- a signal while CMD runs: CMD is stopped and everything is removed
"$harness" --topology pair -- sleep 300 &
run=$!
for _ in $(seq 50); do
  [ -n "$(namespaces_of $run)" ] && [ -n "$(ip netns pids "zo-tool-$run" 2>/dev/null)" ] && break
  sleep 0.1
done
kill -TERM $run
wait $run
rc=$?
check "TERM: the run ends with 143 ($rc)" [ $rc -eq 143 ]
check "TERM: no namespace is left" none_left $run

# --- namespaces of a run that was killed outright are removed by the next run
sleep 0 &
dead=$!
wait $dead
ip netns add "zo-dev-$dead" 2>/dev/null
ip netns add "zo-dev-$$" 2>/dev/null # a live process that is not the harness: stale too
"$harness" --topology pair -- true
check "stale: the namespace of a dead run is removed" none_left $dead
check "stale: a namespace whose id is not a harness's is removed" none_left $$
ip netns del "zo-dev-$dead" 2>/dev/null
ip netns del "zo-dev-$$" 2>/dev/null

# --- a lossy link: the share asked of each direction is dropped, whole datagrams, nothing else
for bad in 101 abc 1.2.3 -5 5,x; do
  "$harness" --topology pair --loss "$bad" -- touch "$work/ran" 2>/dev/null
  check "loss '$bad' is a usage error" [ $? -eq 2 ]
done
check "nothing ran on a bad loss" [ ! -e "$work/ran" ]
"$harness" --topology pair --loss 25,100 -- bash -c '
  w=$1
  echo "$ZO_LOSS_OUT $ZO_LOSS_IN" >"$w/shares"
  # The devices host counts what reaches it and answers nothing; the tool counts what comes back.
  ip netns exec "$ZO_NETNS_DEV" nft -f - <<NFT || exit 9
table inet count {
  chain in { type filter hook input priority 10; policy accept; udp dport 9 counter; }
}
NFT
  # A datagram lost on the way still leaves: the send itself never fails.
  failed=0
  for i in $(seq 2000); do echo "x$i" >/dev/udp/$ZO_DEV_ADDR/9 || failed=$((failed + 1)); done 2>/dev/null
  echo "$failed" >"$w/sendfailed"
  for i in $(seq 50); do
    ip netns exec "$ZO_NETNS_DEV" bash -c "echo y >/dev/udp/$ZO_TOOL_ADDR/9" 2>/dev/null
  done
  nft list table inet zo_loss >"$w/loss"
  ip netns exec "$ZO_NETNS_DEV" nft list table inet zo_loss >"$w/loss-out"
  ip netns exec "$ZO_NETNS_DEV" nft list table inet count >"$w/count"' loss "$work"
check "loss: the shares are exported" [ "$(cat "$work/shares" 2>/dev/null)" = "25.00 100.00" ]
dropped_out=$(grep 'iifname' "$work/loss-out" 2>/dev/null | sed -n 's/.*packets \([0-9]*\).*/\1/p')
dropped_in=$(grep 'iifname' "$work/loss" 2>/dev/null | sed -n 's/.*packets \([0-9]*\).*/\1/p')
arrived=$(sed -n 's/.*packets \([0-9]*\).*/\1/p' "$work/count" 2>/dev/null)
check "loss: about a quarter of 2000 sent are dropped (${dropped_out:-?})" \
  [ "${dropped_out:-0}" -ge 380 ] && [ "${dropped_out:-0}" -le 620 ]
check "loss: the others arrive (${arrived:-?} + ${dropped_out:-?} = 2000)" \
  [ $((${arrived:-0} + ${dropped_out:-0})) -eq 2000 ]
check "loss: every send succeeded ($(cat "$work/sendfailed" 2>/dev/null) failed)" \
  [ "$(cat "$work/sendfailed" 2>/dev/null)" = 0 ]
check "loss: every answer is dropped at 100 % (${dropped_in:-?} of 50)" [ "${dropped_in:-0}" -eq 50 ]

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
