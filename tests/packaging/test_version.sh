#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every program's --version names the licence and the file that holds its full text: the LICENSE
# file of the sources for programs of a build, the system's copy for installed ones.
#   test_version.sh LICENCE_TEXT_FILE PROGRAM_FILE...
set -euo pipefail
text="$1"
shift
[ -f "$text" ] || { echo "FAIL: no licence text at $text" >&2; exit 1; }
failures=0
for exe in "$@"; do
  if ! out="$(QT_QPA_PLATFORM=offscreen "$exe" --version 2>&1)"; then
    echo "FAIL: $exe --version failed: $out" >&2
    failures=$((failures + 1))
    continue
  fi
  grep -q '^Licence: GPL-3.0-or-later, ' <<<"$out" &&
    grep -qxF "Full text of the licence: $text" <<<"$out" || {
    echo "FAIL: $exe --version does not name the licence and $text:" >&2
    echo "$out" >&2
    failures=$((failures + 1))
  }
done
[ "$failures" -eq 0 ] || exit 1
echo "$# programs name the licence and $text"
