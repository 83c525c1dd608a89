#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package twice, as a distribution rebuilds it, from two copies of the source
# tree in two folders of different names and lengths, each with its build folder inside it, and
# compares what the two packages hold: every file's bytes, mode, owner and time, and the control
# files. A difference names the files that differ, so the path or time that leaked shows.
#
# A distribution's build: a release build with SOURCE_DATE_EPOCH set (from the release date unless
# given), which Qt's resource compiler, the manual pages and the package's file times follow, and
# the flags of dpkg-buildflags (debug information, -O2, the hardening and -ffile-prefix-map of the
# source folder, which holds the build folder as a Debian build does). CPPFLAGS, CXXFLAGS and
# LDFLAGS given in the environment are used instead, with the source folder mapped the same way.
# Usage: tests/package/reproducible.sh SOURCE_DIR [JOBS]   (the two builds run side by side, each
# with half the jobs)
set -euo pipefail

source_dir=$(cd "$1" && pwd)
jobs=$(((${2:-6} + 1) / 2))
release_date=$(sed -nE 's/^set\(VINDLE_RELEASE_DATE "([0-9-]+)"\)/\1/p' "$source_dir/CMakeLists.txt")
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(date -u -d "$release_date 12:00:00" +%s)}
given_flags=${CXXFLAGS+given}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One package, built from a copy of the source tree in the folder given; its contents listed one
# file a line.
build() {
    local tree=$1/source
    mkdir -p "$tree"
    tar -C "$source_dir" --exclude=./build --exclude=./.git -cf - . | tar -C "$tree" -xf -
    (
        cd "$tree"
        if [ -z "$given_flags" ] && command -v dpkg-buildflags >/dev/null; then
            # Maps the folder it runs in, as in a Debian package's build.
            eval "$(dpkg-buildflags --export=sh)"
        else
            export CXXFLAGS="${CXXFLAGS:-} -ffile-prefix-map=$tree=."
        fi
        cmake -S . -B obj -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
        cmake --build obj -j "$jobs" >/dev/null
        cd obj && cpack -G DEB >/dev/null
    )
    local deb
    deb=$(ls "$tree"/obj/vindle_*.deb)
    cp "$deb" "$1/"
    mkdir -p "$1/unpacked"
    dpkg-deb -x "$deb" "$1/unpacked"
    dpkg-deb -e "$deb" "$1/unpacked/DEBIAN"
    (cd "$1/unpacked" && find . -type f -print0 | sort -z | xargs -0 sha256sum)
    dpkg-deb --fsys-tarfile "$deb" | tar -tv --full-time | awk '{print $1, $2, $4, $5, $6}' | sort
}

# The second folder's path differs in length too, so that a path kept in a file shows.
build "$work/first" >"$work/first.list" &
first=$!
build "$work/second-build-folder" >"$work/second.list"
wait "$first"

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
