#!/usr/bin/env bash
# Installs the build with `cmake --install` into a scratch prefix, and makes
# the Debian package with cpack and unpacks it into a scratch root; each of
# the two must hold the program, which starts and says its version, the
# manual page and the changelog as they stand in the source (compressed as
# Debian wants them), the bash completion, and the copyright file with the
# licence of LICENSE. The package must be what a distribution takes: its
# fields, its files and their modes, a stripped program, versioned
# dependencies on the libraries and the terminal database the program needs,
# and no error from lintian.
#   tests/install_test.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build="$1" source="$2" version="$3"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Made by gzip -9n: the header's time is 0 and its flags say best compression.
check_gzip() {  # FILE SOURCE
  cmp -s <(gzip -dc "$1") "$2" || fail "$1 is not $2 compressed"
  [[ $(od -An -tx1 -j3 -N6 "$1" | tr -d ' ') == 000000000002 ]] ||
    fail "$1 holds a name or a time, or is not compressed with -9"
}

check_tree() {  # ROOT: the folder that holds bin/ and share/
  local root="$1" said
  [[ -x $root/bin/folimatic ]] || fail "no program at $root/bin/folimatic"
  said="$("$root/bin/folimatic" --version </dev/null)" || fail "the installed program's --version failed"
  [[ $said == "Folimatic $version" ]] || fail "the installed program says '$said'"
  check_gzip "$root/share/man/man1/folimatic.1.gz" "$source/docs/folimatic.1"
  check_gzip "$root/share/doc/folimatic/changelog.Debian.gz" "$source/packaging/changelog"
  cmp -s "$root/share/bash-completion/completions/folimatic" "$source/completion/folimatic.bash" ||
    fail "no bash completion, or another one, at $root/share/bash-completion/completions/folimatic"
  # DEP-5: the licence's text is its stand-alone paragraph's lines, each indented by one
  # blank, a blank line written as " ."
  local copyright="$root/share/doc/folimatic/copyright"
  [[ $(head -n 1 "$copyright") == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] ||
    fail "$copyright is not in the machine-readable format"
  grep -qx "Copyright: 2026 The Folimatic developers" "$copyright" || fail "$copyright names no copyright holder"
  cmp -s <(awk '/^License: Expat$/ { n++; next } n == 2' "$copyright" | sed -e 's/^ //' -e 's/^\.$//') \
    <(sed -n '/^Permission is hereby granted/,$p' "$source/LICENSE") ||
    fail "$copyright does not hold the licence of LICENSE as its Expat paragraph"
}

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
check_tree "$scratch/prefix"

(cd "$build" && cpack -G DEB -B "$scratch/package" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB failed"; }
shopt -s nullglob
packages=("$scratch"/package/folimatic_*.deb)
((${#packages[@]} == 1)) || fail "cpack made ${#packages[@]} packages"
deb="${packages[0]}"

# The fields. The version is that of the changelog's latest entry, a package
# revision of the program's version.
package_version="$(dpkg-parsechangelog -l "$source/packaging/changelog" -S Version)"
[[ $package_version == "$version"-[1-9]* ]] ||
  fail "the changelog's latest entry is $package_version, not a package of $version"
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == folimatic ]] || fail "the package is not named folimatic"
[[ $(field Version) == "$package_version" ]] || fail "the package's version is $(field Version), not $package_version"
[[ $(field Maintainer) =~ ^[^\<\>]+\ \<[^@\<\>\ ]+@[^@\<\>\ ]+\>$ ]] || fail "the maintainer '$(field Maintainer)' has no address"
[[ $(field Section) == utils && $(field Priority) == optional ]] || fail "section '$(field Section)', priority '$(field Priority)'"
description="$(field Description)"
(($(wc -l <<<"$description") >= 3)) || fail "the package has no long description: $description"
depends="$(field Depends)"
depends_on() { [[ ", $depends," == *", $1"[\ ,]* ]]; }
for needed in libc6 libtinfo6 ncurses-base; do
  depends_on "$needed" || fail "the package does not depend on $needed: $depends"
done
# libcups is loaded when the program first prints through CUPS, not linked.
if ldd "$build/folimatic" | grep -q libcups; then fail "the program links libcups, which it loads itself"; fi
[[ ", $depends," == *", libcups2"[\ ,]* ]] || fail "the package does not depend on libcups2: $depends"
# An essential package is always there: it is named only with a version, and
# so is the C library.
essential="$(dpkg-query -W -f='${Package} ${Essential}\n' | awk '$2 == "yes" { print $1 }')"
IFS=',' read -ra relations <<<"$depends"
for relation in "${relations[@]}"; do
  read -r name rest <<<"$relation"
  if [[ -z $rest ]] && { [[ $name == libc6 ]] || grep -qx "$name" <<<"$essential"; }; then
    fail "the package depends on $name without a version: $depends"
  fi
done

# The files, their owners and modes: folders 0755, the program 0755, the rest 0644.
expected_files="drwxr-xr-x ./usr/
drwxr-xr-x ./usr/bin/
-rwxr-xr-x ./usr/bin/folimatic
drwxr-xr-x ./usr/share/
drwxr-xr-x ./usr/share/bash-completion/
drwxr-xr-x ./usr/share/bash-completion/completions/
-rw-r--r-- ./usr/share/bash-completion/completions/folimatic
drwxr-xr-x ./usr/share/doc/
drwxr-xr-x ./usr/share/doc/folimatic/
-rw-r--r-- ./usr/share/doc/folimatic/changelog.Debian.gz
-rw-r--r-- ./usr/share/doc/folimatic/copyright
drwxr-xr-x ./usr/share/man/
drwxr-xr-x ./usr/share/man/man1/
-rw-r--r-- ./usr/share/man/man1/folimatic.1.gz"
files="$(dpkg-deb -c "$deb" | awk '$2 != "root/root" { print "owner " $2 " of " $6; next } { print $1, $6 }' | LC_ALL=C sort -k2)"
[[ $files == "$expected_files" ]] || fail "the package's files are not as expected:
$files"

dpkg -x "$deb" "$scratch/root"
check_tree "$scratch/root/usr"
# Every shared library the packaged program is linked with comes from a
# package it depends on (what it carries in itself needs none). With /usr
# merged, a package may hold the library under the other of its two names.
while read -r library; do
  owner=""
  for path in "$library" "/usr$library" "${library#/usr}"; do
    owner="$(dpkg -S "$path" 2>/dev/null | head -n 1)" && [[ -n $owner ]] && break
  done
  [[ -n $owner ]] || fail "the program's library $library belongs to no package"
  owner="${owner%%:*}"
  depends_on "$owner" || fail "the program links $library of $owner, which the package does not depend on: $depends"
done < <(ldd "$scratch/root/usr/bin/folimatic" | awk '$2 == "=>" { print $3; next } $1 ~ /^\// { print $1 }')
if readelf -S "$scratch/root/usr/bin/folimatic" | grep -Eq '\.(symtab|debug_)'; then
  fail "the packaged program is not stripped"
fi

lintian --fail-on error --tag-display-limit 0 "$deb" >"$scratch/lintian.txt" 2>&1 ||
  { cat "$scratch/lintian.txt" >&2; fail "lintian reports an error on the package"; }
echo "installed and packaged: $(basename "$deb"), Depends: $depends"
if [[ -s $scratch/lintian.txt ]]; then
  echo "lintian says:"
  cat "$scratch/lintian.txt"
fi
