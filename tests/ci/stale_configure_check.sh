#!/usr/bin/env bash
# `make test` on a build folder that was configured while the ARM cross
# compilers were out of sight, as on a machine that installed them only after
# its first configure. The tests that run ARM programs pass only when the
# build notices the compilers that have since appeared.
#
# usage: tests/ci/stale_configure_check.sh [build folder]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
make_() { make --no-print-directory "$@"; }

# Everything the tests need is installed first, so the compilers exist and
# can be hidden for the first configure.
make_ test-deps

compilers=()
for p in arm-none-eabi-gcc arm-none-eabi-g++ arm-none-eabi-objcopy arm-linux-gnueabi-gcc arm-linux-gnueabi-g++; do
  if path=$(command -v "$p"); then compilers+=("$(readlink -f "$path")"); fi
done
[ ${#compilers[@]} -gt 0 ] || { echo "stale configure check: no ARM compiler installed to hide" >&2; exit 1; }

# A private mount namespace in which each compiler is covered by /dev/null
# (not executable, so no configure finds it); as root, or as a user through
# a user namespace.
ns=(unshare -m)
[ "$(id -u)" = 0 ] || ns=(unshare -r -m)
rm -rf "$build"
"${ns[@]}" bash -c '
  set -e
  build=$1; shift
  for c in "$@"; do mount --bind /dev/null "$c"; done
  if command -v arm-none-eabi-g++ >/dev/null && [ -x "$(command -v arm-none-eabi-g++)" ]; then
    echo "stale configure check: the compilers could not be hidden" >&2; exit 1
  fi
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DORV_TESTS=ON --log-level=WARNING >/dev/null
' hide "$build" "${compilers[@]}"

if ! grep -q '^ORV_ARM940_CXX:FILEPATH=.*NOTFOUND' "$build/CMakeCache.txt"; then
  echo "stale configure check: the first configure found the bare-metal compiler although it was hidden" >&2
  exit 1
fi
echo "stale configure check: $build/ configured without the ARM compilers; now make test"
make_ test BUILD="$build"
