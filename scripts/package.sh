#!/usr/bin/env bash
# Builds the Debian packages with CPack: installs what is missing (scripts/setup.sh), configures
# a build folder for /usr with Debian's build flags (dpkg-buildflags with every hardening
# feature: fortified functions, stack protector, relro and immediate binding), builds it and runs
# cpack -G DEB. Prints the paths of the packages.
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
# Debian's flags as a package build gets them; CMake reads no CPPFLAGS, so they go in front of
# the compilers' flags. Given on every configure, so an existing build folder follows them too.
export DEB_BUILD_MAINT_OPTIONS="hardening=+all${DEB_BUILD_MAINT_OPTIONS:+ $DEB_BUILD_MAINT_OPTIONS}"
export DEB_BUILD_PATH="$root"  # the folder the file-prefix map makes relative
flag() { dpkg-buildflags --get "$1"; }
cppflags=$(flag CPPFLAGS)
ldflags=$(flag LDFLAGS)
# Only what goes into the packages is built: the tests and benchmarks run in the presets' builds.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_INSTALL_PREFIX=/usr -DZO_BUILD_TESTS=OFF -DZO_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS="$cppflags $(flag CFLAGS)" -DCMAKE_CXX_FLAGS="$cppflags $(flag CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
  -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" "${extra[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/packages/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/packages/*.deb
