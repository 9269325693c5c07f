#!/usr/bin/env bash
# Fuzzes every target of the fuzz preset for SECONDS (default 600) on JOBS processes each, each
# run also stopping at RUNS executions, then merges what they found into the committed corpus,
# minimised (-merge=1). Usage: fuzz/run.sh [SECONDS] [JOBS] [RUNS] [target...]
# STEP=fuzz or STEP=merge runs one of the two steps alone (several fuzz runs, then one merge).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}; jobs=${2:-1}; runs=${3:-10000000}
shift $(( $# < 3 ? $# : 3 ))
bin=$root/build/fuzz/bin
work=${TMPDIR:-/tmp}/zo-fuzz-run
mkdir -p "$work"
# Allocation stacks and the leak check at exit cost the JSON-heavy targets a third of their speed:
# a run leaves them out (a crash found is run again with the defaults; ctest's corpus replay
# checks leaks). The targets that write files write their scratch files to memory.
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=0:quarantine_size_mb=16:detect_leaks=0}
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
# target area dictionary
table="zobase64_fuzz base base64.dict
link_base64_fuzz link base64.dict
link_request_fuzz link request.dict
zoini_fuzz base_extra ini.dict
app_dispatch_fuzz app dispatch.dict
app_settingsfile_fuzz app settings.dict
params_tree_fuzz parameters params.dict
params_videoaudio_fuzz parameters params.dict
params_roundtrip_fuzz parameters params.dict
params_patch_fuzz parameters params.dict
logdownload_fuzz operations logdownload.dict
exportconfig_fuzz operations exportconfig.dict
importconfig_fuzz operations importconfig.dict
upgradereply_fuzz operations upgradereply.dict
siteplan_fuzz operations siteplan.dict
sim_request_fuzz sim request.dict
sim_devices_fuzz sim devices.dict
cli_params_fuzz cli params.dict
cli_options_fuzz cli options.dict"
step=${STEP:-all}
while read -r target area dict; do
  [ "$step" != merge ] || break
  if [ $# -gt 0 ] && [[ " $* " != *" $target "* ]]; then continue; fi
  corpus=$root/fuzz/$area/corpus/$target
  mkdir -p "$corpus" "$work/$target/new"
  (
    cd "$work/$target"
    "$bin/$target" -dict="$root/fuzz/$area/$dict" -max_total_time="$seconds" -runs="$runs" \
      -jobs="$jobs" -workers="$jobs" -max_len=70000 -timeout=10 -rss_limit_mb=4096 \
      -print_final_stats=1 new "$corpus" >"$work/$target/log" 2>&1 || echo "$target: FAILED, see $work/$target"
    for f in fuzz-*.log; do [ -e "$f" ] && cat "$f" >>"$work/$target/log" && rm -f "$f"; done
  ) &
done <<<"$table"
wait
[ "$step" != fuzz ] || exit 0
# Merge: the committed corpus and what the runs grew, minimised, back into the corpus.
while read -r target area dict; do
  if [ $# -gt 0 ] && [[ " $* " != *" $target "* ]]; then continue; fi
  corpus=$root/fuzz/$area/corpus/$target
  rm -rf "$work/$target/merged"; mkdir -p "$work/$target/merged"
  "$bin/$target" -merge=1 -max_len=70000 "$work/$target/merged" "$corpus" "$work/$target/new" \
    >"$work/$target/merge.log" 2>&1
  # seed_*: made by make-seeds.py; regress_*: inputs that once failed. Both stay as they are.
  find "$corpus" -type f ! -name 'seed_*' ! -name 'regress_*' -delete
  cp -n "$work/$target/merged"/* "$corpus/" 2>/dev/null || true
  # Seeds stay under their own names; their copies under a hash go.
  for s in "$corpus"/seed_* "$corpus"/regress_*; do
    [ -e "$s" ] || continue
    h=$(sha1sum "$s" | cut -d' ' -f1)
    rm -f "$corpus/$h"
  done
  echo "$target: $(ls "$corpus" | wc -l) files"
done <<<"$table"
