#!/usr/bin/env bash
# Builds the Debian packages with CPack: installs what is missing (scripts/setup.sh), configures
# a build folder for /usr, builds it and runs cpack -G DEB. Prints the paths of the packages.
# Usage: scripts/package.sh [--build-dir DIR] [-- CMAKE_ARGS...]   (DIR: build/package)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/package"
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build=$2; shift 2 ;;
    --) shift; extra=("$@"); break ;;
    *) echo "package.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
case "$build" in /*) ;; *) build="$PWD/$build" ;; esac

"$root/scripts/setup.sh" --no-build
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_INSTALL_PREFIX=/usr "${extra[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/packages/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/packages/*.deb
