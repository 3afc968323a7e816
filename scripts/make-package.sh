#!/usr/bin/env bash
# Builds the Debian package of the program: make-package.sh [BUILD_DIR] [OUT_DIR]
# BUILD_DIR is an optimised build (the README's build-release); it is configured for an installation under /usr,
# installed into a staging folder, and packed with the libraries it links declared as dependencies, so that
# `apt install ./tollhaven_<version>_<arch>.deb` brings in everything it needs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
build=${1:-build-release}
out=${2:-.}
jobs=${JOBS:-$(nproc)}

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTH_BUILD_TESTS=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" -j "$jobs"

version=$(sed -n 's/^project(Tollhaven VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
revision=1
arch=$(dpkg --print-architecture)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage="$work/root"
DESTDIR="$stage" cmake --install "$build" --strip >/dev/null

doc="$stage/usr/share/doc/tollhaven"
mkdir -p "$doc"
install -m 0644 "$top/packaging/copyright" "$doc/copyright"
{
    printf 'tollhaven (%s-%s) bookworm; urgency=medium\n\n' "$version" "$revision"
    printf '  * Release %s.\n\n' "$version"
    printf ' -- Tollhaven developers <developers@tollhaven.invalid>  %s\n' \
        "$(date -R -d "@${SOURCE_DATE_EPOCH:-$(git -C "$top" log -1 --format=%ct 2>/dev/null || date +%s)}")"
} | gzip -9n >"$doc/changelog.Debian.gz"
chmod 0644 "$doc/changelog.Debian.gz"

# The libraries the program and its tools link, as the packages that hold them; the database drivers, the
# window system's plugins and the fonts and dictionary it asks for by name are loaded at run time and named here.
mkdir -p "$work/shlibs/debian"
printf 'Source: tollhaven\n\nPackage: tollhaven\nArchitecture: any\n' >"$work/shlibs/debian/control"
mapfile -t elves < <(find "$stage" -type f -perm -u+x -exec sh -c 'head -c 4 "$1" | grep -q ELF' _ {} \; -print)
linked=$(cd "$work/shlibs" && dpkg-shlibdeps -O "${elves[@]}" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$linked" ] || { echo "make-package: dpkg-shlibdeps found no libraries" >&2; exit 1; }
depends="$linked, libqt6sql6-sqlite, libqt6sql6-psql, qt6-qpa-plugins, libqt6svg6, fonts-liberation2, hunspell-en-gb"
recommends="postgresql-client, cups-client, libreoffice-writer-nogui | libreoffice-writer, xdg-utils"

size=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)
mkdir -p "$stage/DEBIAN"
cat >"$stage/DEBIAN/control" <<CONTROL
Package: tollhaven
Version: $version-$revision
Architecture: $arch
Maintainer: Tollhaven developers <developers@tollhaven.invalid>
Installed-Size: $size
Depends: $depends
Recommends: $recommends
Section: education
Priority: optional
Homepage: https://tollhaven.invalid/
Description: examination question banks and clinical stations for schools
 Tollhaven keeps banks of examination questions and clinical (OSCE) stations
 for medical and other schools, and builds, prints and exports examinations
 from them. Several users work at once against one shared database: an
 embedded SQLite file by default, or a PostgreSQL server for a whole school.
 .
 The package also holds parse, a console tool that fills text templates.
CONTROL
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
find "$stage" -type d -exec chmod 0755 {} +

mkdir -p "$out"
deb="$out/tollhaven_${version}-${revision}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb"
