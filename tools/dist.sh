#!/usr/bin/env bash
# Builds the release into dist/: for each architecture a static, stripped door
# built with Debian's cross compilers, packed as a release archive
# zandor-<version>-linux-<arch>.tar.gz and as a Debian package
# zandor_<version>_<debian arch>.deb.
#
#   tools/dist.sh [arch ...]      (default: x86_64 aarch64 armhf i686)
#
# JOBS sets the parallel compile jobs. The archives and packages are the same
# bytes for the same commit: times come from the last commit, owners are root.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

version=$(head -n 1 VERSION)
if [[ ! $version =~ ^[0-9]+(\.[0-9]+)*$ ]]; then
  echo "dist: VERSION holds '$version', not a version such as 1.11" >&2
  exit 1
fi
jobs=${JOBS:-2}
arches=("$@")
[ ${#arches[@]} -eq 0 ] && arches=(x86_64 aarch64 armhf i686)
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || stat -c %Y VERSION)
fi
export SOURCE_DATE_EPOCH
# The Debian package's own revision: the packaging changed, the door did not.
deb_version="$version-1"

debian_arch() {
  case $1 in
    x86_64) echo amd64 ;;
    aarch64) echo arm64 ;;
    armhf) echo armhf ;;
    i686) echo i386 ;;
    *) echo "dist: no architecture '$1' (x86_64, aarch64, armhf, i686)" >&2; return 1 ;;
  esac
}

triplet() {
  sed -n "s/^set(ZANDOR_TRIPLET \\(.*\\))\$/\\1/p" "cmake/toolchain-$1.cmake"
}

# What the sysop gets beside the door, whatever of it exists at build time:
# the sample BBS entries and the systemd units.
example_dirs=()
for d in doc/bbs doc/systemd; do
  [ -d "$d" ] && example_dirs+=("$d")
done

licence=""
for f in LICENSE COPYING; do
  [ -f "$f" ] && { licence=$f; break; }
done

# The door for one architecture, statically linked and stripped, into $2.
build_door() {
  local arch=$1 out=$2 dir=build-dist/$1 log
  log=$dir/build.log
  mkdir -p "$dir"
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchain-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DZANDOR_TESTS=OFF -DZANDOR_STATIC=ON \
    -DCMAKE_CXX_FLAGS="-D_FORTIFY_SOURCE=2 -fstack-protector-strong" \
    -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro,-z,now" >"$log" 2>&1 ||
    { cat "$log" >&2; return 1; }
  cmake --build "$dir" --target zandor -j "$jobs" >>"$log" 2>&1 || { cat "$log" >&2; return 1; }
  # glibc links calls that go through NSS or iconv (getpwnam, getaddrinfo
  # ...) into a static binary, and warns that they would load shared
  # libraries at run time: on a board with another glibc they fail.
  if grep -i 'statically linked applications requires at runtime' "$log" >&2; then
    echo "dist: the $arch door needs shared libraries at run time (above)" >&2
    rm -f "$dir/zandor"  # or the next run finds it linked and says nothing
    return 1
  fi
  "$(triplet "$arch")-strip" --strip-all --remove-section=.comment -o "$out" "$dir/zandor"
  chmod 0755 "$out"
}

# Files as they go into an archive: folders and the scripts among the
# examples 0755, everything else 0644, whatever the checkout's umask made.
copy_tree() {
  local from=$1 to=$2
  mkdir -p "$to"
  cp -R "$from/." "$to/"
  find "$to" -type d -exec chmod 0755 {} +
  find "$to" -type f -perm /111 -exec chmod 0755 {} +
  find "$to" -type f ! -perm /111 -exec chmod 0644 {} +
}

reproducible_tar() {  # reproducible_tar <archive.tar.gz> <folder> <name in it>
  tar -C "$2" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
    -cf - "$3" | gzip -9n >"$1"
}

make_archive() {
  local arch=$1 door=$2 name=zandor-$version-linux-$1 stage
  stage=build-dist/$arch/archive
  rm -rf "$stage"
  mkdir -p "$stage/$name"
  install -m 0755 "$door" "$stage/$name/zandor"
  copy_tree assets "$stage/$name/game"
  install -m 0644 README.md "$stage/$name/README.md"
  [ -f doc/zandor.6 ] && install -m 0644 doc/zandor.6 "$stage/$name/zandor.6"
  for d in "${example_dirs[@]}"; do
    copy_tree "$d" "$stage/$name/examples/$(basename "$d")"
  done
  [ -n "$licence" ] && install -m 0644 "$licence" "$stage/$name/$licence"
  reproducible_tar "dist/$name.tar.gz" "$stage" "$name"
  echo "dist/$name.tar.gz"
}

make_deb() {
  local arch=$1 door=$2 debarch root doc size
  debarch=$(debian_arch "$arch")
  root=build-dist/$arch/deb
  doc=$root/usr/share/doc/zandor
  rm -rf "$root"
  install -d -m 0755 "$root/DEBIAN" "$root/usr/games" "$doc" "$root/usr/share/lintian/overrides"
  install -m 0755 "$door" "$root/usr/games/zandor"
  copy_tree assets "$root/usr/share/games/zandor"
  if [ -f doc/zandor.6 ]; then
    install -d -m 0755 "$root/usr/share/man/man6"
    gzip -9n <doc/zandor.6 >"$root/usr/share/man/man6/zandor.6.gz"
  fi
  install -m 0644 README.md "$doc/README.md"
  for d in "${example_dirs[@]}"; do
    copy_tree "$d" "$doc/examples/$(basename "$d")"
  done
  # The licence is the repository's LICENSE (or COPYING), word for word.
  { cat packaging/deb/copyright
    if [ -n "$licence" ]; then
      printf 'License: custom\n'
      sed 's/^[[:space:]]*$/./; s/^/ /' "$licence"
    else
      printf 'License: all-rights-reserved\n'
      printf ' No licence file ships with this release; all rights are reserved by the\n'
      printf ' copyright holders.\n'
    fi
  } >"$doc/copyright"
  { printf 'zandor (%s) unstable; urgency=medium\n\n' "$deb_version"
    printf '  * Release %s.\n\n' "$version"
    printf ' -- %s  %s\n' "$(sed -n 's/^Maintainer: //p' packaging/deb/control)" \
      "$(date -u -R -d "@$SOURCE_DATE_EPOCH")"
  } | gzip -9n >"$doc/changelog.Debian.gz"
  install -m 0644 packaging/deb/lintian-overrides "$root/usr/share/lintian/overrides/zandor"
  find "$root" -type f -exec chmod go-w {} +
  size=$(du -k -s --apparent-size --exclude=DEBIAN "$root" | cut -f1)
  sed -e "s/@VERSION@/$deb_version/" -e "s/@ARCH@/$debarch/" -e "s/@SIZE@/$size/" \
    packaging/deb/control >"$root/DEBIAN/control"
  (cd "$root" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum >DEBIAN/md5sums)
  chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
  find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  dpkg-deb --root-owner-group -Zxz --build "$root" "dist/zandor_${version}_$debarch.deb" >/dev/null
  echo "dist/zandor_${version}_$debarch.deb"
}

mkdir -p dist
for arch in "${arches[@]}"; do
  debian_arch "$arch" >/dev/null
  door=build-dist/$arch/zandor.stripped
  build_door "$arch" "$door"
  make_archive "$arch" "$door"
  make_deb "$arch" "$door"
done
