#!/usr/bin/env bash
# Line coverage of the readers under their fuzz targets: builds the fuzz preset again with
# clang's source coverage into build/fuzz-coverage, runs every target over its committed corpus
# and prints llvm-cov's report of the files each target reads with.
# Usage: fuzz/coverage.sh [target...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz-coverage
cmake --preset fuzz -B "$build" \
  -DCMAKE_C_FLAGS="-fprofile-instr-generate -fcoverage-mapping" \
  -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" >/dev/null
cmake --build "$build" --target zo_fuzz_targets -j "${JOBS:-$(nproc)}" >/dev/null
# target: the reader files it answers for
table="zobase64_fuzz libbase/src/zobase64.cpp
link_base64_fuzz link/src/base64.cpp
link_request_fuzz link/src/request.cpp
zoini_fuzz libbase/src/zoini.cpp
app_dispatch_fuzz link/src/replydispatch.cpp link/src/replyjson.cpp inventory/searchaccumulator.cpp inventory/discovery.cpp inventory/device.cpp
app_settingsfile_fuzz app/settings.cpp
params_tree_fuzz parameters/panelparamsreader.cpp parameters/cp936text.cpp
params_videoaudio_fuzz parameters/panelparamsreader.cpp
params_roundtrip_fuzz parameters/panelparamswriter.cpp
params_patch_fuzz parameters/panelparamsjson.cpp
logdownload_fuzz operations/logdownload.cpp operations/safefilename.cpp
exportconfig_fuzz operations/exportconfig.cpp operations/safefilename.cpp
importconfig_fuzz operations/importconfig.cpp
upgradereply_fuzz operations/upgradestream.cpp inventory/deviceresult.cpp
siteplan_fuzz operations/siteplan.cpp
sim_request_fuzz sim/wire.cpp
sim_devices_fuzz sim/device.cpp
cli_params_fuzz cli/batchparams.cpp parameters/panelparamsjson.cpp
cli_options_fuzz cli/batchoptions.cpp"
out=$build/profiles
mkdir -p "$out"
while read -r target files; do
  if [ $# -gt 0 ] && [[ " $* " != *" $target "* ]]; then continue; fi
  corpus=$(find "$root/fuzz" -type d -path "*/corpus/$target" | head -1)
  rm -f "$out/$target".*
  (cd "$out" && LLVM_PROFILE_FILE="$out/$target.profraw" "$build/bin/$target" -runs=0 "$corpus" \
     >"$out/$target.log" 2>&1)
  llvm-profdata merge -sparse "$out/$target.profraw" -o "$out/$target.profdata"
  args=()
  for f in $files; do args+=("$root/$f"); done
  echo "== $target"
  llvm-cov report "$build/bin/$target" -instr-profile="$out/$target.profdata" "${args[@]}" |
    awk 'NR>2 && $1 != "" && $1 !~ /^-/ {print "  " $1, $(NF-3)}'
done <<<"$table"

# The readers within files that also hold writers or senders: the lines of their reading
# functions, under every target that links them.
[ $# -eq 0 ] || exit 0
llvm-profdata merge -sparse "$out"/*.profraw -o "$out/all.profdata"
objects=()
while read -r target files; do
  if [ ${#objects[@]} -eq 0 ]; then objects=("$build/bin/$target"); else objects+=(-object "$build/bin/$target"); fi
done <<<"$table"
readers="operations/upgradestream.cpp CUpgradeTracker::|UpgradeTargetStatus|FormatUpgrade|EndOf
operations/logdownload.cpp CLogDownload::(Handle|Run|Show)|anonymous
operations/exportconfig.cpp HandleExportAnswer|ExportFile|ExportStatusText|WriteExportFile|CExportPlan|anonymous
operations/safefilename.cpp SafeFileName|CutUtf8|JoinDevicePath|UniqueDeviceNames|CDeviceFileWriter|WriteAll|Fold|Plain|Dots
sim/wire.cpp ReadHeader|CheckRequestHeader|Reader|ParseStrictObject|ParseValue|Skip|TopLevelMembers|ArrayElements|HasSpaceOutsideStrings|IsIntegerToken|IsTwoDecimalToken|CheckMemberOrder|Sextet|Base64Decode|IsUtf8
sim/device.cpp LoadDevices|ParseIpv4|Read|Apply|Member
link/src/base64.cpp ValidPrefix|DecodedLength|DecodeInto|base64_decode
libbase/src/zobase64.cpp Decode
app/settings.cpp ParseSettings|ReadSettingsFile
cli/batchparams.cpp LoadParamsDocument|LeaveOutMaskedSecret|anonymous
parameters/cp936text.cpp Cp936ToUtf8|IsUtf8|Utf8CharLength|FromCp936|Converter
link/src/replyjson.cpp .
libbase/src/zoini.cpp .
cli/batchoptions.cpp ParseBatchOptions
operations/siteplan.cpp ReadSitePlan|PlanColumnOfName|ColumnKey|SplitRecords|Trim|AllEmpty|SeparatorOf|FirstNonUtf8Line|ParseDottedQuad|ParseDhcp|IsContiguousMask|ReservedAddressReason|CheckRowAddresses
operations/importconfig.cpp .
parameters/panelparamsreader.cpp .
parameters/panelparamsjson.cpp ."
echo "== readers, all targets"
while read -r file pattern; do
  llvm-cov report "${objects[@]}" -instr-profile="$out/all.profdata" -show-functions \
      -Xdemangler=c++filt "$root/$file" 2>/dev/null |
    sed 's/  */ /g' |
    awk -v pattern="$pattern" -v file="$file" '
      # Name, then regions, lines and branches: count, missed, cover each.
      NF >= 10 && $NF ~ /%$/ && $1 !~ /^(Name|File|TOTAL)/ {
        name = $1; for (i = 2; i <= NF - 9; ++i) name = name " " $i
        if (name ~ pattern) { total += $(NF-5); missed += $(NF-4) }
      }
      END { if (total > 0) printf "  %s %.2f%% (%d of %d lines)\n", file, 100 * (total - missed) / total, total - missed, total }'
done <<<"$readers"
