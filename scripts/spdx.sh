#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Puts one "SPDX-License-Identifier: GPL-3.0-or-later" line at the top of every tracked source,
# script and build file that has none within its first five lines, as a comment of its kind:
#   C++ (.cpp .cc .c .h .hpp)               // line, first
#   shell, Python, CMake, .supp, .desktop   # line, first or after a #! line
#   manual pages (.1 to .9)                 .\" line, first
#   SVG                                     <!-- --> line, after an <?xml ...?> line
# A template NAME.in counts as the kind of NAME (changelog.in, a Debian changelog, has no
# comments and is left out). Everything else is left alone: LICENSE, the README, the package's
# copyright file, pictures, test and fuzz data. Nothing but that one line is added, and a second
# run changes nothing.
#   bash scripts/spdx.sh           adds the line where it is missing
#   bash scripts/spdx.sh --check   changes nothing; lists the files without it and exits 1 when
#                                  there are any
# Without git or outside a git checkout there is no list of tracked files: it says so and exits 77.
set -euo pipefail
cd "$(dirname "$0")/.."
id="SPDX-License-Identifier: GPL-3.0-or-later"
check=0
[ "${1:-}" = "--check" ] && check=1

if ! command -v git >/dev/null; then
  echo "spdx.sh: git is missing, so there is no list of tracked files to check" >&2
  exit 77
fi
if [ ! -e .git ]; then
  echo "spdx.sh: $(pwd) is not a git checkout (no .git), so there is no list of tracked files" >&2
  exit 77
fi

# The comment form a file gets; nothing for a file that gets no line.
kind() {
  local name="${1##*/}"
  name="${name%.in}"
  case "$name" in
  *.cpp | *.cc | *.c | *.h | *.hpp) echo cxx ;;
  *.sh | *.py | *.cmake | CMakeLists.txt | *.supp | *.desktop) echo hash ;;
  *.[1-9]) echo roff ;;
  *.svg) echo xml ;;
  esac
}

# Writes the line before the file's first line, or after it when after=1, and nothing else; the
# file keeps its mode and inode. A first line ended by CR LF gets its line ended the same way.
insert() {
  local file="$1" line="$2" after="$3" first eol="" tmp
  first="$(head -n1 "$file")"
  [[ "$first" == *$'\r' ]] && eol=$'\r'
  tmp="$(mktemp)"
  if [ "$after" = 1 ]; then
    { printf '%s\n%s%s\n' "$first" "$line" "$eol"; tail -n +2 "$file"; } >"$tmp"
  else
    { printf '%s%s\n' "$line" "$eol"; cat "$file"; } >"$tmp"
  fi
  cat "$tmp" >"$file"
  rm -f "$tmp"
}

missing=0
while IFS= read -r -d '' file; do
  [ -f "$file" ] && [ ! -L "$file" ] || continue
  k="$(kind "$file")"
  [ -n "$k" ] || continue
  head -n5 "$file" | grep -q 'SPDX-License-Identifier:' && continue
  if [ "$check" = 1 ]; then
    echo "$file: no SPDX-License-Identifier line (bash scripts/spdx.sh adds it)"
    missing=1
    continue
  fi
  first="$(head -n1 "$file")"
  case "$k" in
  cxx) insert "$file" "// $id" 0 ;;
  roff) insert "$file" ".\\\" $id" 0 ;;
  hash) insert "$file" "# $id" "$([[ "$first" == '#!'* ]] && echo 1 || echo 0)" ;;
  xml) insert "$file" "<!-- $id -->" "$([[ "$first" == '<?xml'* ]] && echo 1 || echo 0)" ;;
  esac
  echo "added: $file"
done < <(git ls-files -z)
exit $missing
