#!/usr/bin/env bash
# Sets up what is missing, builds the game in Release and starts it with the
# packaged content. Extra arguments go to the game (e.g. --user-data-dir DIR).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
build=build/release
# Warnings never stop a player's build, also in a tree configured when they did.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEL_BUILD_TESTS=OFF -DZEL_WARNINGS_AS_ERRORS=OFF
cmake --build "$build" --parallel "$(nproc)"
exec "$build/app/zel-phone" --asset-root "$PWD/content" "$@"
