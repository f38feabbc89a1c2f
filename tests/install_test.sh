#!/usr/bin/env bash
# Installs the build into a fresh prefix and runs what was installed.
# Exits 77, which CTest counts as skipped, where there is no man to read the
# pages with.
set -euo pipefail
build=$1
expected_files=$2
reports=$3        # the programs' expected reports, <program>.txt
check_report=$4   # cmake/check_report.cmake
if ! command -v man >/dev/null; then
  echo "no man here: the install test needs it to render the pages" >&2
  exit 77
fi
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

expected=$(cat "$expected_files")
[ -n "$expected" ] || { echo "no list of the files to install in $expected_files" >&2; exit 1; }
installed=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
if [ "$installed" != "$expected" ]; then
  printf 'installed files differ:\n%s\n' "$installed" >&2
  exit 1
fi

checked=0
for report in "$reports"/*.txt; do
  cmake -DPROGRAM="$prefix/bin/$(basename "$report" .txt)" -DEXPECTED="$report" -P "$check_report"
  checked=$((checked + 1))
done
[ "$checked" -gt 0 ] || { echo "no reports in $reports to check the installed programs with" >&2; exit 1; }
[ "$("$prefix/bin/helioloop-orbit" --summary --years 0.01 | wc -l)" -eq 2 ]
[ "$("$prefix/bin/helioloop-study" --help | head -1)" = "Usage: helioloop-study [OPTION]..." ]

for page in helioloop helioloop-energy helioloop-baseline helioloop-orbit helioloop-study; do
  MANPAGER=cat MANWIDTH=80 man -l "$prefix/share/man/man1/$page.1.gz" 2>&1 | grep '^EXIT STATUS$' >/dev/null ||
    { echo "man page $page.1 does not render" >&2; exit 1; }
done
echo "installed and ran: $(printf '%s ' $installed)"
