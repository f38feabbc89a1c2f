#!/usr/bin/env bash
# The module as a user installs it: by `cmake --install` into a prefix,
# imported with PYTHONPATH as docs/python.md gives it; and by
# `pip install --no-build-isolation --no-index .` into a fresh virtual
# environment, offline, the build tree's module packaged by setup.py.
# Each then runs a table from outside the source.
set -euo pipefail
build=$1
source=$2
python=$3
site=$4  # the prefix's Python folder, lib/python3.X/site-packages
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
cd "$root"

cmake --install "$build" --prefix "$root/prefix" --component python >/dev/null
check='import helioloop, sys; t = helioloop.orbit(step=3600, days=1); assert list(t.columns)[:2] == ["time_days", "radius_m"], t; print(helioloop.__file__)'
where=$(env -u HELIOLOOP_BIN_DIR PYTHONPATH="$root/prefix/$site" "$python" -c "$check")
[ "$where" = "$root/prefix/$site/helioloop/__init__.py" ] || { echo "imported $where, not the prefix's" >&2; exit 1; }

# Exits 77, which CTest counts as skipped, where pip cannot be tried.
no_pip() {
  echo "the install by cmake passed; pip install not tried: $1 (Debian: python3-pip python3-venv)"
  exit 77
}
"$python" -m pip --version >/dev/null 2>&1 || no_pip "no pip for $python"
"$python" -c 'import setuptools, wheel' 2>/dev/null || no_pip "no setuptools or wheel for $python"
# What setup.py needs where the build tree is given: not the CMake sources.
mkdir tree
cp -R "$source/pyproject.toml" "$source/setup.py" "$source/LICENSE" tree/
mkdir -p tree/docs tree/python
cp "$source/docs/python.md" tree/docs/
cp -R "$source/python/helioloop" tree/python/
"$python" -m venv --system-site-packages venv >venv.log 2>&1 || no_pip "$python -m venv fails: $(tail -1 venv.log)"
HELIOLOOP_BUILD_DIR=$build PIP_NO_INDEX=1 venv/bin/python -m pip install --no-build-isolation --no-index \
  --disable-pip-version-check -q ./tree >pip.log 2>&1 || { cat pip.log >&2; exit 1; }
where=$(cd / && PYTHONPATH= "$root/venv/bin/python" -c "$check")
[ "$where" = "$(cd venv && pwd)/lib/python$("$python" -c 'import sys; print("%d.%d" % sys.version_info[:2])')/site-packages/helioloop/__init__.py" ] ||
  { echo "pip's install imported from $where" >&2; exit 1; }
