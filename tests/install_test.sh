#!/usr/bin/env bash
# Installs the build with `cmake --install` into a scratch prefix, and makes
# the Debian package with cpack and unpacks it into a scratch root; each of
# the two must hold the program, which starts and says its version, and the
# manual page as it stands in the source. The package must declare the
# libraries and the terminal database the program needs.
#   tests/install_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build="$1" source="$2" version="$3"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

check_tree() {  # ROOT: the folder that holds bin/ and share/
  local root="$1" said
  [[ -x $root/bin/folimatic ]] || fail "no program at $root/bin/folimatic"
  said="$("$root/bin/folimatic" --version </dev/null)" || fail "the installed program's --version failed"
  [[ $said == "Folimatic $version" ]] || fail "the installed program says '$said'"
  cmp -s "$root/share/man/man1/folimatic.1" "$source/docs/folimatic.1" ||
    fail "no manual page, or another one, at $root/share/man/man1/folimatic.1"
}

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
check_tree "$scratch/prefix"

(cd "$build" && cpack -G DEB -B "$scratch/package" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB failed"; }
shopt -s nullglob
packages=("$scratch"/package/folimatic_*.deb)
((${#packages[@]} == 1)) || fail "cpack made ${#packages[@]} packages"
deb="${packages[0]}"
[[ $(dpkg-deb -f "$deb" Package) == folimatic ]] || fail "the package is not named folimatic"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "the package's version is not $version"
depends="$(dpkg-deb -f "$deb" Depends)"
for needed in libc6 libstdc++6 libtinfo6 ncurses-base; do
  [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "the package does not depend on $needed: $depends"
done
# libcups is loaded when the program first prints through CUPS, not linked.
if ldd "$build/folimatic" | grep -q libcups; then fail "the program links libcups, which it loads itself"; fi
[[ ", $depends," == *", libcups2"[\ ,]* ]] || fail "the package does not depend on libcups2: $depends"
dpkg -x "$deb" "$scratch/root"
check_tree "$scratch/root/usr"
echo "installed and packaged: $(basename "$deb"), Depends: $depends"
