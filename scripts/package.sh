#!/usr/bin/env bash
# Builds the game in Release and packs it, with its tools and content, as a
# Debian package. Prints the path of the .deb at the end.
#
#   scripts/package.sh [--build DIR] [--jobs N]
#
# --build names the build tree (default build/package); --jobs the number of
# parallel compile jobs (default: all cores). Install the result with
#   sudo apt install ./build/package/zel-phone_<version>_amd64.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

build=$root/build/package
jobs=$(nproc)
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$(realpath -m "$2"); shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "package.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEL_BUILD_TESTS=OFF -DZEL_WARNINGS_AS_ERRORS=OFF
cmake --build "$build" --parallel "$jobs"
rm -f "$build"/zel-phone_*.deb
(cd "$build" && cpack -G DEB)
ls "$build"/zel-phone_*.deb
