#!/usr/bin/env bash
# Lists every tracked C++ file that the repository's .clang-format would
# change and exits 1 if there is one. `clang-format-14 -i FILE...` mends them.
set -euo pipefail
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || true)
if [ -z "$format" ]; then
  echo "check-format: clang-format-14 is missing (run scripts/install-deps.sh)" >&2
  exit 2
fi
differ=$(git ls-files -z '*.cpp' '*.h' | xargs -0 -P "$(nproc)" -n 16 sh -c '
  for file; do "$0" --style=file "$file" | cmp -s - "$file" || echo "$file"; done' "$format" | sort)
if [ -n "$differ" ]; then
  echo "check-format: these files differ from .clang-format (clang-format-14 -i FILE mends them):" >&2
  echo "$differ" >&2
  exit 1
fi
echo "check-format: $(git ls-files '*.cpp' '*.h' | wc -l) files formatted"
