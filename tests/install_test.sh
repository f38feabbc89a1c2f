#!/usr/bin/env bash
# Installs the build into a fresh prefix, runs what was installed, and takes
# it out again with the install's manifest. The build's own
# install_manifest.txt, a user's record of `cmake --install build`, must come
# out of this and of cpack as it went in.
# Exits 77, which CTest counts as skipped, where there is no man to read the
# pages with.
set -euo pipefail
build=$1
expected_files=$2
reports=$3        # the programs' expected reports, <program>.txt
check_report=$4   # cmake/check_report.cmake
component=$5  # the default component, which holds every installed file
if ! command -v man >/dev/null; then
  echo "no man here: the install test needs it to render the pages" >&2
  exit 77
fi
# A prefix with a blank in it, as a user's may have.
root=$(mktemp -d)
prefix="$root/a prefix"
packages=$(mktemp -d)
trap 'rm -rf "$root" "$packages"' EXIT
users_manifest() { cksum < "$build/install_manifest.txt" 2>/dev/null || echo "no manifest"; }
before=$(users_manifest)

# With the component named, the install lists its files in a manifest of
# its own.
cmake --install "$build" --prefix "$prefix" --component "$component" >/dev/null
manifest=$build/install_manifest_$component.txt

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
# The installed bodies file, run by the installed command.
[ "$("$prefix/bin/helioloop-system" --bodies "$prefix/share/helioloop/nbody-benchmark.csv" --steps 10 --summary |
  wc -l)" -eq 2 ]
# The installed plot script on the installed command's rows, where gnuplot is.
if command -v gnuplot >/dev/null; then
  "$prefix/bin/helioloop-orbit" --years 0.1 --energy-deviation --output "$root/rows.csv"
  gnuplot -e "csv='$root/rows.csv'" "$prefix/share/helioloop/plot_orbit.gp" | grep -q '^</svg>$'
fi

pages=$(sed -n 's|^share/man/man1/\(.*\)\.1\.gz$|\1|p' "$expected_files")
[ -n "$pages" ] || { echo "no manual pages in $expected_files" >&2; exit 1; }
for page in $pages; do
  MANPAGER=cat MANWIDTH=80 man -l "$prefix/share/man/man1/$page.1.gz" 2>&1 | grep '^EXIT STATUS$' >/dev/null ||
    { echo "man page $page.1 does not render" >&2; exit 1; }
done
# The SEE ALSO's documents, with the figure the front page shows.
doc="$prefix/share/doc/helioloop"
grep -q 'docs/orbit-year.svg' "$doc/README.md"
[ -s "$doc/docs/orbit-year.svg" ]
# The manual page names every installed page of docs/.
see_also=$(MANPAGER=cat MANWIDTH=200 man -l "$prefix/share/man/man1/helioloop.1.gz" 2>/dev/null | sed -n '/^SEE ALSO$/,$p')
for page in $(sed -n 's|^share/doc/helioloop/docs/\(.*\.md\)$|\1|p' "$expected_files"); do
  grep -qF "$page" <<<"$see_also" || { echo "helioloop(1)'s SEE ALSO does not name docs/$page" >&2; exit 1; }
done
# The changelog names every installed command.
changelog=$(gzip -dc "$doc/changelog.gz")
for command in $(sed -n 's|^bin/||p' "$expected_files"); do
  grep -qw -- "$command" <<<"$changelog" ||
    { echo "the installed changelog does not name $command" >&2; exit 1; }
done
# Every relative link of an installed page leads to an installed file.
broken=$(cd "$doc" && find . -name '*.md' | while read -r page; do
  grep -o '](\([^)]*\))' "$page" | sed 's/^](\([^)#]*\).*/\1/' | grep -v '^$\|^[a-z]*:' |
    while read -r target; do
      [ -e "$(dirname "$page")/$target" ] || echo "$page links $target"
    done
done; true)
[ -z "$broken" ] || { printf 'links that lead to no installed file:\n%s\n' "$broken" >&2; exit 1; }

# Uninstalled as the docs say: every file the manifest lists, and no other.
xargs -d '\n' rm < "$manifest"
left=$(cd "$prefix" && find . -type f -o -type l)
[ -z "$left" ] || { printf 'left after removing the manifest'"'"'s files:\n%s\n' "$left" >&2; exit 1; }

# The packages' staging install, into a directory of this test's own.
cpack --config "$build/CPackConfig.cmake" -G TGZ -B "$packages" >/dev/null
[ -n "$(find "$packages" -maxdepth 1 -name '*.tar.gz')" ] || { echo "cpack made no .tar.gz" >&2; exit 1; }

after=$(users_manifest)
[ "$before" = "$after" ] || { echo "$build/install_manifest.txt was changed" >&2; exit 1; }
echo "installed, ran and removed: $(printf '%s ' $installed)"
