#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Formats every C++ source of the tree with clang-format and the tree's .clang-format.
#   bash scripts/format.sh           formats the files in place
#   bash scripts/format.sh --check   changes nothing; lists the files that are not formatted or
#                                    lack their licence line (scripts/spdx.sh) and exits 1 when
#                                    there are any
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || {
  echo "clang-format is missing: apt-get install clang-format" >&2
  exit 2
}
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
  bad=0
  for f in "${files[@]}"; do
    if ! clang-format --dry-run -Werror "$f" >/dev/null 2>&1; then
      echo "$f"
      bad=1
    fi
  done
  bash scripts/spdx.sh --check || bad=1
  exit $bad
fi
clang-format -i "${files[@]}"
