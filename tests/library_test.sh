#!/usr/bin/env bash
# The library as a user meets it: installed into a fresh prefix, the example
# of docs/library.md (its ```cmake block as CMakeLists.txt, its ```cpp block
# as main.cpp) built against the package as written, once with the flags
# that would change a header's arithmetic and once without, and through
# pkg-config. All three print the same bytes, the output the page shows.
set -euo pipefail
build=$1
doc=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
prefix=$root/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

# The body of the first block fenced as ```$1, or a bare ``` block after
# the line "it prints".
block() {
  awk -v lang="$1" '
    inside && /^```/ { exit }
    inside { print; next }
    /^```/ && $0 == "```" lang { inside = 1 }' "$doc"
}
example=$root/example
mkdir "$example"
block cmake >"$example/CMakeLists.txt"
block cpp >"$example/main.cpp"
awk 'shown && /^```$/ { exit } shown { print } /^it prints/ { found = 1; next }
     found && /^```$/ { shown = 1 }' "$doc" >"$root/shown"
[ -s "$example/CMakeLists.txt" ] && [ -s "$example/main.cpp" ] && [ -s "$root/shown" ] ||
  { echo "$doc: no \`\`\`cmake block, \`\`\`cpp block or shown output" >&2; exit 1; }

run() {
  local name=$1
  shift
  cmake -S "$example" -B "$root/$name" -DCMAKE_PREFIX_PATH="$prefix" "$@" >"$root/$name.log" 2>&1 &&
    cmake --build "$root/$name" >>"$root/$name.log" 2>&1 ||
    { cat "$root/$name.log" >&2; echo "the example does not build with $*" >&2; exit 1; }
  "$root/$name/orbits" >"$root/$name.out"
}
# The build's own flags first (a libc++ build's -stdlib=libc++, which its
# consumers must share).
base=${HELIOLOOP_CXX_FLAGS:-}
run contracted "-DCMAKE_CXX_COMPILER=${CXX:-c++}" "-DCMAKE_CXX_FLAGS=$base -ffp-contract=fast -march=native" \
  -DCMAKE_CXX_STANDARD=20 -DCMAKE_CXX_EXTENSIONS=ON
run separate "-DCMAKE_CXX_COMPILER=${CXX:-c++}" "-DCMAKE_CXX_FLAGS=$base -ffp-contract=off"
grep -q -- '-std=gnu++20' "$root/contracted/compile_commands.json" 2>/dev/null ||
  grep -rq -- '-std=gnu++20' "$root/contracted/CMakeFiles/orbits.dir/flags.make" ||
  { echo "the contracted build did not take -std=gnu++20" >&2; exit 1; }
cmp "$root/contracted.out" "$root/separate.out" ||
  { echo "the example's bytes depend on the consumer's flags" >&2; diff "$root/contracted.out" "$root/separate.out" >&2; exit 1; }
cmp "$root/separate.out" "$root/shown" ||
  { echo "$doc shows another output than the example prints" >&2; diff "$root/shown" "$root/separate.out" >&2; exit 1; }

# The library's run is helioloop-system's: the example's bodies as a bodies
# file, the same method, step and samples, the Earth's rows the same digits.
command=$build/helioloop-system
if [ -x "$command" ] && command -v python3 >/dev/null; then
  python3 - "$example/main.cpp" >"$root/bodies.csv" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
number = r"([-+0-9.e]+)"
body = (r'\{"(\w+)", ' + number + r", \{" + number + ", " + number + ", " + number + r"\},\s*\{" + number + ", " +
        number + ", " + number + r"\}\}")
print("name,gm_m3_s2,x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s")
for found in re.findall(body, text):
    print(",".join(found))
PY
  [ "$(wc -l <"$root/bodies.csv")" -eq 4 ] || { echo "no three bodies read from the example" >&2; exit 1; }
  "$command" --bodies "$root/bodies.csv" --method yoshida4 --step 86400 --steps 365 --every 73 |
    awk -F, '$2 == "earth" { print $3, $4, $5 }' >"$root/command-earth"
  sed -n 's/^day .* earth \(.*\) m$/\1/p' "$root/separate.out" >"$root/library-earth"
  [ -s "$root/library-earth" ] && cmp "$root/command-earth" "$root/library-earth" ||
    { echo "the library's run is not helioloop-system's" >&2; diff "$root/command-earth" "$root/library-earth" >&2; exit 1; }
fi

# pkg-config with PKG_CONFIG_PATH as the page sets it.
if command -v pkg-config >/dev/null; then
  export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
  # shellcheck disable=SC2046
  # shellcheck disable=SC2086
  ${CXX:-c++} $base -ffp-contract=fast -march=native "$example/main.cpp" $(pkg-config --cflags --libs helioloop) \
    -o "$root/by-pkg-config"
  "$root/by-pkg-config" | cmp - "$root/shown"
else
  echo "no pkg-config here: its file is installed but not tried" >&2
fi
