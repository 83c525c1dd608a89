#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package twice, from the same sources in two different build folders, and
# compares what the two packages hold: every file's bytes, mode and time, and the control
# files. A difference names the files that differ. The package is built the way a distribution
# builds it: a release build, SOURCE_DATE_EPOCH set (from the release date unless given), and the
# flags of CPPFLAGS, CXXFLAGS and LDFLAGS when they are set (dpkg-buildflags maps the source
# folder with -ffile-prefix-map; each build folder is mapped here the same way).
# Usage: tests/package/reproducible.sh SOURCE_DIR [JOBS]
set -euo pipefail

source_dir=$(cd "$1" && pwd)
jobs=${2:-6}
release_date=$(sed -nE 's/^set\(VINDLE_RELEASE_DATE "([0-9-]+)"\)/\1/p' "$source_dir/CMakeLists.txt")
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(date -u -d "$release_date 12:00:00" +%s)}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One package, built in the folder given; its contents listed one file a line.
build() {
    local folder=$1
    CXXFLAGS="${CXXFLAGS:-} -ffile-prefix-map=$folder=build" \
        cmake -S "$source_dir" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        >/dev/null
    cmake --build "$folder" -j "$jobs" >/dev/null
    (cd "$folder" && cpack -G DEB >/dev/null)
    local deb
    deb=$(ls "$folder"/vindle_*.deb)
    mkdir -p "$folder/unpacked"
    dpkg-deb -x "$deb" "$folder/unpacked"
    dpkg-deb -e "$deb" "$folder/unpacked/DEBIAN"
    (cd "$folder/unpacked" && find . -type f -print0 | sort -z | xargs -0 sha256sum)
    dpkg-deb --fsys-tarfile "$deb" | tar -tv --full-time | awk '{print $1, $2, $4, $5, $6}' | sort
}

build "$work/first" >"$work/first.list"
# The second folder's path differs in length too, so that a path kept in a file shows.
build "$work/second-build-folder" >"$work/second.list"

if ! diff -u "$work/first.list" "$work/second.list" >"$work/difference"; then
    echo "The two packages differ:" >&2
    cat "$work/difference" >&2
    exit 1
fi
if cmp -s "$work"/first/vindle_*.deb "$work"/second-build-folder/vindle_*.deb; then
    echo "Reproducible: the two packages are the same, byte for byte" \
        "($(wc -l <"$work/first.list") lines of contents compared)"
else
    echo "Reproducible contents: every file, mode and time the same" \
        "($(wc -l <"$work/first.list") lines compared); the .deb archives themselves differ"
fi
