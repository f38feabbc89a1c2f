#!/usr/bin/env bash
# Installs the build into a fresh prefix and runs what was installed.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

expected="bin/helioloop
bin/helioloop-baseline
bin/helioloop-energy
share/doc/helioloop/changelog.gz
share/doc/helioloop/copyright
share/man/man1/helioloop-baseline.1.gz
share/man/man1/helioloop-energy.1.gz
share/man/man1/helioloop.1.gz"
installed=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
if [ "$installed" != "$expected" ]; then
  printf 'installed files differ:\n%s\n' "$installed" >&2
  exit 1
fi

report=$("$prefix/bin/helioloop" 2>&1)
[ "$(printf '%s\n' "$report" | sed -n 1p)" = "Model: Earth orbit" ]
[ "$(printf '%s\n' "$report" | sed -n 13p)" = "  Iterations: 3155760" ]
[ "$(printf '%s\n' "$report" | wc -l)" -eq 25 ]
[ "$("$prefix/bin/helioloop-energy" | wc -l)" -eq 22 ]
[ "$("$prefix/bin/helioloop-baseline" | wc -l)" -eq 10 ]

for page in helioloop helioloop-energy helioloop-baseline; do
  MANPAGER=cat MANWIDTH=80 man -l "$prefix/share/man/man1/$page.1.gz" 2>&1 | grep -q '^EXIT STATUS$' ||
    { echo "man page $page.1 does not render" >&2; exit 1; }
done
echo "installed and ran: $(printf '%s ' $installed)"
