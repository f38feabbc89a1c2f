#!/usr/bin/env bash
# The packages cpack makes of a release build, in a directory of this test's
# own: the .deb is named and labelled for the programs' Debian architecture
# and depends on libc6; the .deb and the .tar.gz hold the installed files,
# the siblings' pages as links to helioloop's; lintian has nothing to say of
# the .deb; the unpacked .deb's programs print their reports (through the
# target's emulator where there is one).
# Exits 77, which CTest counts as skipped, where dpkg-deb or lintian is not
# there to look into the .deb with.
set -euo pipefail
build=$1
arch=$2            # the .deb's Debian architecture
expected_files=$3  # every installed file, as the install test takes it
reports=$4         # the programs' expected reports, <program>.txt
check_report=$5    # cmake/check_report.cmake
programs=$6        # the programs, "|" between them, helioloop first
emulator=$7        # how the target's programs run, "|" between its words, or empty

for tool in dpkg-deb lintian; do
  command -v "$tool" >/dev/null || { echo "no $tool here (Debian: ${tool%-deb}): the packages are not checked" >&2; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$work" >/dev/null

# The one package of each kind, whatever its version.
only() { [ $# -eq 1 ] && [ -f "$1" ] || { echo "expected one package, found: $*" >&2; exit 1; }; echo "$1"; }
# What a package holds, as the install test lists it: paths under the
# prefix, links without their targets.
listed() { grep -v '/$' | awk '{ $1 = $2 = $3 = $4 = $5 = ""; print }' | sed 's/^ *//; s/ -> .*//' | LC_ALL=C sort; }
deb=$(only "$work"/helioloop_*.deb)
tgz=$(only "$work"/helioloop-*.tar.gz)
top=$(basename "$tgz" .tar.gz)
expected=$(cat "$expected_files")
[ -n "$expected" ] || { echo "$expected_files is empty" >&2; exit 1; }

dpkg-deb -f "$deb" Package Version Architecture Depends
if [ "$(dpkg-deb -f "$deb" Architecture)" != "$arch" ] || [ "${deb##*_}" != "$arch.deb" ]; then
  echo "$deb is not labelled $arch" >&2
  exit 1
fi
dpkg-deb -f "$deb" Depends | grep -E '^libc6( |,|$)' >/dev/null || { echo "$deb does not depend on libc6" >&2; exit 1; }
[ "$(dpkg-deb -c "$deb" | listed | sed 's|^\./usr/||')" = "$expected" ] ||
  { dpkg-deb -c "$deb"; echo "$deb holds other files than $expected_files" >&2; exit 1; }
[ "$(tar -tzvf "$tgz" | listed | sed "s|^$top/||")" = "$expected" ] ||
  { tar -tzvf "$tgz"; echo "$tgz holds other files than $expected_files" >&2; exit 1; }
IFS='|' read -r -a programs <<<"$programs"
for sibling in "${programs[@]:1}"; do
  dpkg-deb -c "$deb" | grep " \./usr/share/man/man1/$sibling\.1\.gz -> ${programs[0]}\.1\.gz$" >/dev/null ||
    { echo "$deb: the $sibling page is no link to ${programs[0]}'s" >&2; exit 1; }
done
echo "$(basename "$deb") and $(basename "$tgz") hold the installed files"

if ! lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1; then
  cat "$work/lintian.log" >&2
  echo "lintian finds errors or warnings in $deb" >&2
  exit 1
fi
grep -v 'running with root privileges' "$work/lintian.log" || echo "lintian: no errors, no warnings"

dpkg-deb -x "$deb" "$work/root"
for program in "${programs[@]}"; do
  cmake -DPROGRAM="$work/root/usr/bin/$program" -DEXPECTED="$reports/$program.txt" -DEMULATOR="$emulator" \
    -P "$check_report"
done
echo "the unpacked .deb's programs print their reports"
