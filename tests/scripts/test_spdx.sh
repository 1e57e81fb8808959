#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/spdx.sh on a small repository of its own: each kind of file gets exactly one line in its
# place and nothing else changes, files of no kind and untracked files are left alone, a second
# run changes nothing, --check lists what lacks the line, and without a checkout it says why.
#   test_spdx.sh SOURCE_TREE
set -euo pipefail
src="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
command -v git >/dev/null || { echo "git is missing: skipped"; exit 77; }

repo="$work/repo"
mkdir -p "$repo/scripts" "$repo/src" "$repo/man" "$repo/data"
cp "$src/scripts/spdx.sh" "$repo/scripts/"
cd "$repo"
id="SPDX-License-Identifier: GPL-3.0-or-later"
# Each fixture: path, content before, content after (printf formats).
fixtures=(
  "src/a.cpp|int a;\n|// $id\nint a;\n"
  "src/b.h|#pragma once\n|// $id\n#pragma once\n"
  "src/empty.h||// $id\n"
  "src/crlf.cpp|int c;\r\nint d;\r\n|// $id\r\nint c;\r\nint d;\r\n"
  "src/no-final-newline.cpp|int e;|// $id\nint e;"
  "run.sh|#!/bin/sh\necho hi\n|#!/bin/sh\n# $id\necho hi\n"
  "CMakeLists.txt|project(x)\n|# $id\nproject(x)\n"
  "src/config.h.in|#define X @X@\n|// $id\n#define X @X@\n"
  "man/x.1|.TH X 1\n|.\\\\\" $id\n.TH X 1\n"
  "icon.svg|<?xml version=\"1.0\"?>\n<svg/>\n|<?xml version=\"1.0\"?>\n<!-- $id -->\n<svg/>\n"
  "x.desktop|[Desktop Entry]\n|# $id\n[Desktop Entry]\n"
  "already.cpp|// Note.\n// SPDX-License-Identifier: MIT\nint f;\n|// Note.\n// SPDX-License-Identifier: MIT\nint f;\n"
  "LICENSE|GPL text\n|GPL text\n"
  "README.md|# x\n|# x\n"
  "changelog.in|x (1) unstable\n|x (1) unstable\n"
  "data/sample|bytes\n|bytes\n"
)
for f in "${fixtures[@]}"; do
  IFS='|' read -r path before _ <<<"$f"
  printf "$before" >"$path"
done
chmod 755 run.sh
printf 'int u;\n' >src/untracked.cpp
git init -q . && git add . && git reset -q src/untracked.cpp

out="$(bash scripts/spdx.sh --check)" && fail "--check passed with files lacking the line"
grep -q '^src/a.cpp: ' <<<"$out" || fail "--check does not list src/a.cpp: $out"
! grep -qE '^(LICENSE|README.md|changelog.in|data/sample|already.cpp|src/untracked.cpp):' <<<"$out" ||
  fail "--check lists a file that gets no line: $out"

bash scripts/spdx.sh >/dev/null || fail "adding the lines failed"
for f in "${fixtures[@]}"; do
  IFS='|' read -r path _ after <<<"$f"
  [ "$(od -c "$path")" = "$(printf "$after" | od -c)" ] ||
    fail "$path became: $(od -c "$path")"
done
[ -x run.sh ] || fail "run.sh lost its mode"
[ "$(cat src/untracked.cpp)" = "int u;" ] || fail "an untracked file was changed"
grep -q SPDX scripts/spdx.sh || fail "the script itself got no line"

git add -A . && git reset -q src/untracked.cpp
git -c user.name=test -c user.email=test@example.org commit -qm fixtures
bash scripts/spdx.sh >/dev/null
[ -z "$(git status --porcelain --untracked-files=no)" ] || fail "a second run changed: $(git status --porcelain)"
bash scripts/spdx.sh --check >/dev/null || fail "--check fails after the lines were added"

rm -rf .git
rc=0
msg="$(bash scripts/spdx.sh --check 2>&1)" || rc=$?
[ "$rc" = 77 ] && [[ "$msg" == *"not a git checkout"* ]] || fail "without .git: exit $rc, '$msg'"

[ "$failures" -eq 0 ] || exit 1
echo "spdx.sh OK"
