#!/usr/bin/env bash
# Installs what is missing, builds and runs the test suite with ctest.
# Usage: scripts/test.sh [--preset NAME] [ctest arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=default
if [ "${1:-}" = "--preset" ]; then preset=$2; shift 2; fi
"$root/scripts/setup.sh" --preset "$preset"
cd "$root"
ctest --preset "$preset" -j "$(nproc)" "$@"
