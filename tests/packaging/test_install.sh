#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs this build into a staging root with "cmake --install --prefix" and starts every program
# from there, as a user with a fresh home folder would: the window programs on the offscreen
# platform, ended by SIGTERM as a desktop session ends them. Their settings file must appear in
# that home's configuration folder and nowhere else, although root could write beside them.
#   test_install.sh BUILD_FOLDER PROGRAM...
# KEEP_WORK=1 keeps the staging root, the home folders and the programs' output for a look.
set -euo pipefail
build="$1"
shift
programs=("$@")

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  [ -n "${KEEP_WORK:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

stage="$work/stage"
if ! "${CMAKE:-cmake}" --install "$build" --prefix "$stage/usr" >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  echo "FAIL: cmake --install failed" >&2
  exit 1
fi
for p in "${programs[@]}"; do
  [ -x "$stage/usr/bin/$p" ] || fail "$p was not installed"
done
# Installed, each names the system's copy of the licence text, which the copyright file names.
installed=()
for p in "${programs[@]}"; do [ -x "$stage/usr/bin/$p" ] && installed+=("$stage/usr/bin/$p"); done
bash "$(dirname "$0")/test_version.sh" /usr/share/common-licenses/GPL-3 "${installed[@]}" ||
  fail "installed programs do not name /usr/share/common-licenses/GPL-3"

# A fresh user: empty home, own runtime folder, started in an empty folder, nothing inherited
# that could point the settings elsewhere. Extra NAME=VALUE arguments come before the command.
# It replaces the shell it runs in, so a background job's $! is the program itself: call it in a
# subshell or in the background.
exec_as_new_user() {
  local home="$1"
  shift
  mkdir -p "$home" "$home.run" "$work/cwd"
  chmod 700 "$home.run"
  exec env -i -C "$work/cwd" PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home.run" \
    QT_QPA_PLATFORM=offscreen "$@"
}

# Every .ini file in the staging root, the home folder and the working folder.
ini_files() { find "$stage" "$1" "$work/cwd" -name '*.ini' | sort; }

# True once process $1 runs program $2 (the shell that starts it has made way for it) and has
# installed its SIGTERM handler (signal 15 is bit 14 of SigCgt): from then on SIGTERM asks the
# program to close instead of killing it, or being taken by the shell.
catches_sigterm() {
  local mask
  [ "$(readlink "/proc/$1/exe" 2>/dev/null)" = "$2" ] || return 1
  mask="$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2>/dev/null)" || return 1
  [ -n "$mask" ] && (((16#$mask >> 14) & 1))
}

check_window_program() {
  local program="$1" home="$2" expected="$3"
  shift 3
  [ -x "$stage/usr/bin/$program" ] || return 0
  exec_as_new_user "$home" "$@" "$stage/usr/bin/$program" >"$work/$program.log" 2>&1 &
  local pid=$!
  pids+=("$pid")
  local waited=0
  until catches_sigterm "$pid" "$stage/usr/bin/$program"; do
    if ! kill -0 "$pid" 2>/dev/null || [ $waited -ge 600 ]; then
      cat "$work/$program.log" >&2
      fail "$program did not come up"
      return 0
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  kill -TERM "$pid"
  local rc=0
  wait "$pid" || rc=$?
  [ $rc -eq 0 ] || { cat "$work/$program.log" >&2; fail "$program ended with $rc after SIGTERM"; }
  [ -f "$expected" ] || fail "$program wrote no $expected"
  grep -qi '^\[frmMain\]' "$expected" 2>/dev/null || fail "$expected holds no window placement"
  local found
  found="$(ini_files "$home")"
  [ "$found" = "$expected" ] || fail "$program: settings files are [$found], expected only $expected"
}

check_window_program rekorda "$work/home-rekorda" "$work/home-rekorda/.config/zor/rekorda.ini"
check_window_program analyta "$work/home-analyta" "$work/home-analyta/xdg/zor/analyta.ini" \
  XDG_CONFIG_HOME="$work/home-analyta/xdg"

if [ -x "$stage/usr/bin/epgvars" ]; then
  home="$work/home-epgvars"
  (exec_as_new_user "$home" "$stage/usr/bin/epgvars" --list-profiles) >"$work/epgvars.out" 2>&1 ||
    { cat "$work/epgvars.out" >&2; fail "epgvars --list-profiles failed"; }
  [ -z "$(ini_files "$home")" ] || fail "epgvars wrote $(ini_files "$home")"
fi

if [ -x "$stage/usr/bin/epgsynth" ]; then
  home="$work/home-epgsynth"
  (exec_as_new_user "$home" "$stage/usr/bin/epgsynth" --hours 0.01 "$work/synth") \
    >"$work/epgsynth.out" 2>&1 || { cat "$work/epgsynth.out" >&2; fail "epgsynth failed"; }
  [ -f "$work/synth/synth01-ch1.D01" ] && [ -f "$work/synth/synth01-ch1_.ANA" ] ||
    fail "epgsynth wrote no recording"
  [ -z "$(ini_files "$home")" ] || fail "epgsynth wrote $(ini_files "$home")"
fi

# A draft by the levels alone of the recording epgsynth made, with nothing learned and nothing
# configured.
if [ -x "$stage/usr/bin/epgmark" ] && [ -f "$work/synth/synth01-ch1.D01" ]; then
  home="$work/home-epgmark"
  (exec_as_new_user "$home" "$stage/usr/bin/epgmark" draft --rules --out "$work/draft.ANA" \
    "$work/synth/synth01-ch1.D01") >"$work/epgmark.out" 2>&1 ||
    { cat "$work/epgmark.out" >&2; fail "epgmark draft --rules failed"; }
  [ -s "$work/draft.ANA" ] || fail "epgmark wrote no draft"
  [ -z "$(ini_files "$home")" ] || fail "epgmark wrote $(ini_files "$home")"
fi

if [ -x "$stage/usr/bin/orvansim" ]; then
  home="$work/home-orvansim"
  coproc sim { exec_as_new_user "$home" "$stage/usr/bin/orvansim" 2>"$work/orvansim.log"; }
  pids+=("$sim_PID")
  device=""
  read -r -t 30 device <&"${sim[0]}" || true
  [[ "$device" == /dev/* ]] || fail "orvansim printed '$device' instead of its device"
  echo quit >&"${sim[1]}"
  rc=0
  wait "$sim_PID" || rc=$?
  [ $rc -eq 0 ] || { cat "$work/orvansim.log" >&2; fail "orvansim ended with $rc after quit"; }
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "installed programs OK"
