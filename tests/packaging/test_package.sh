#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from the programs this build already made (cpack runs the install
# rules into a temporary folder; nothing is compiled) and checks what a machine would get from
# "dpkg -i": every program in /usr/bin with its manual page, menu entries whose command and icon
# are in the package, icons of the size their folder says, the control fields and lintian's verdict.
#   test_package.sh BUILD_FOLDER PROGRAM...
set -euo pipefail
build="$1"
shift
programs=("$@")
gui_programs=(rekorda analyta)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if ! "${CPACK:-cpack}" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack did not make the package" >&2
  exit 1
fi
debs=("$work"/out/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "FAIL: expected one .deb, got: ${debs[*]}" >&2
  exit 1
fi
deb="${debs[0]}"
echo "package: $(basename "$deb")"

# Paths as dpkg would install them, without the leading "." and the trailing "/" of folders.
dpkg-deb -c "$deb" | awk '{print $6}' | sed -e 's|^\./|/|' -e 's|/$||' | sort >"$work/paths"
has() { grep -qxF "$1" "$work/paths"; }
require() { has "$1" || fail "missing $1"; }

expected=(/usr/share/doc/zor/copyright /usr/share/doc/zor/changelog.Debian.gz)
for p in "${programs[@]}"; do
  expected+=("/usr/bin/$p" "/usr/share/man/man1/$p.1.gz")
done
sizes=(16 22 24 32 48 64 128 256)
for p in "${gui_programs[@]}"; do
  expected+=("/usr/share/applications/$p.desktop" "/usr/share/icons/hicolor/scalable/apps/$p.svg")
  for s in "${sizes[@]}"; do
    expected+=("/usr/share/icons/hicolor/${s}x${s}/apps/$p.png")
  done
done
for path in "${expected[@]}"; do require "$path"; done
# Everything lives under /usr: nothing from the build tree, no settings file, no test program.
while read -r path; do
  case "$path" in
  . | /usr | /usr/*) ;;
  *) fail "outside /usr: $path" ;;
  esac
  case "$path" in
  *.ini | */test_* | */bench_*) fail "does not belong in the package: $path" ;;
  esac
done <"$work/paths"
[ -z "$(dpkg-deb -c "$deb" | awk '$1 ~ /^-/ && $2 != "root/root"')" ] || fail "files not owned by root"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = zor ] || fail "Package is '$(field Package)'"
[ "$(field Section)" = science ] || fail "Section is '$(field Section)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer is '$(field Maintainer)'"
[ -n "$(field Description)" ] || fail "no Description"
depends="$(field Depends)"
echo "depends: $depends"
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 libqt6printsupport6 libqt6svg6 \
  libqcustomplot2.1-qt6 qt6-qpa-plugins; do
  [[ ", $depends," =~ ,\ $lib[\ ,] ]] || fail "Depends lacks $lib"
done
# Headers only: nothing of it is needed at run time.
[[ "$depends" != *simpleini* ]] || fail "Depends names SimpleIni"
[[ "$depends" != *-dev* ]] || fail "Depends names a development package"

# Inside the package.
root="$work/root"
dpkg-deb -x "$deb" "$root"
for p in "${programs[@]}"; do
  exe="$root/usr/bin/$p"
  [ -x "$exe" ] || { fail "$p is not executable"; continue; }
  readelf -S "$exe" | grep -q '\.debug_info' && fail "$p carries debugging information"
  readelf -d "$exe" | grep -qE 'RPATH|RUNPATH' && fail "$p has a library search path"
  man="$(gzip -dc "$root/usr/share/man/man1/$p.1.gz" 2>/dev/null)" || { fail "$p.1.gz is no gzip file"; continue; }
  # Comment lines (.\") may come before the title line.
  [[ "$(grep -v '^\.\\"' <<<"$man" | head -n1)" == .TH\ "${p^^}"\ 1* ]] ||
    fail "$p.1 does not start with its title line"
  [[ "$man" != *@[A-Z]*@* ]] || fail "$p.1 has an unreplaced @VARIABLE@"
done
for p in "${gui_programs[@]}"; do
  entry="$root/usr/share/applications/$p.desktop"
  [ -f "$entry" ] || continue
  desktop-file-validate "$entry" || fail "desktop-file-validate rejects $p.desktop"
  exec_cmd="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")"
  [ -x "$root/usr/bin/$exec_cmd" ] || fail "$p.desktop starts '$exec_cmd', which is not in /usr/bin"
  icon="$(sed -n 's/^Icon=//p' "$entry")"
  [ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "$p.desktop names icon '$icon', not in the package"
  for s in "${sizes[@]}"; do
    png="$root/usr/share/icons/hicolor/${s}x${s}/apps/$icon.png"
    [ -f "$png" ] || continue
    # The PNG header: signature, IHDR length and name, then width and height (big-endian).
    read -r w h < <(od -An -tu1 -j16 -N8 "$png" |
      awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
    [ "$w" = "$s" ] && [ "$h" = "$s" ] || fail "$icon.png in ${s}x${s} is ${w}x${h}"
  done
done

# The copyright file in Debian's machine-readable form: the format line first, then paragraphs
# of "Field: value" lines with their indented continuation lines; one paragraph puts every file
# under GPL-3+, and that licence's own paragraph points at the system's copy of its text.
copyright="$root/usr/share/doc/zor/copyright"
if [ -f "$copyright" ]; then
  [ "$(head -n1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "copyright does not start with the machine-readable format line"
  bad_line="$(grep -nvE '^([A-Za-z][A-Za-z-]*:( .*)?| .+)?$' "$copyright" | head -n1 || true)"
  [ -z "$bad_line" ] || fail "copyright line is neither a field nor a continuation: $bad_line"
  # One line per paragraph: its fields' first lines, joined by "|".
  paragraphs="$(awk 'BEGIN { RS = "" } {
      n = split($0, l, "\n"); p = ""
      for (i = 1; i <= n; i++) if (l[i] ~ /^[A-Za-z]/) p = p (p == "" ? "" : "|") l[i]
      print p }' "$copyright")"
  [[ "$(head -n1 <<<"$paragraphs")" == *"|Upstream-Name: zor"* ]] ||
    fail "copyright header lacks Upstream-Name: zor"
  grep -qxE 'Files: \*\|Copyright: [0-9].+\|License: GPL-3\+' <<<"$paragraphs" ||
    fail "copyright has no paragraph with Files: *, a Copyright and License: GPL-3+"
  awk 'BEGIN { RS = "" } /^License: GPL-3\+\n/ && /\/usr\/share\/common-licenses\/GPL-3/ { found = 1 }
       END { exit !found }' "$copyright" ||
    fail "copyright has no License: GPL-3+ paragraph naming /usr/share/common-licenses/GPL-3"
fi

# lintian: no errors allowed, nor any tag about the copyright file; the other warnings are
# printed for the reader.
lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1 || {
  cat "$work/lintian" >&2
  fail "lintian reports errors"
}
sed 's/^/lintian: /' "$work/lintian"
! grep -E '^[EW]: .*copyright' "$work/lintian" >&2 || fail "lintian finds fault with the copyright file"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package OK"
