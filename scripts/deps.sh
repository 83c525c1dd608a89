#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian 12 packages Vindle needs to build and test, when any is missing.
# Usage: scripts/deps.sh   (everything: the build, the tests, the benchmarks and the fuzzer, and
# the package: dpkg-dev for cpack's dependency list, lintian, the validators of the desktop entry
# and the metainfo, shared-mime-info for the file type, man for the manual pages, and the shells
# whose completions are tested; and
# rsvg-convert and Xvfb, which redraw the icons and the pictures of the window)
#        scripts/deps.sh PLATFORM...   (the same, and the cross tools of each platform named, which
# the test command builds and tests beside this machine's own: windows, the mingw-w64 compiler, its
# zlib, Debian's GoogleTest source to build with it, and wine to run what it builds; arm64, the
# cross compiler, the arm64 builds of the libraries (multiarch, the architecture added to dpkg's
# list when missing) and qemu-user to run what it builds)
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev libgl-dev
    libcli11-dev nlohmann-json3-dev rapidjson-dev
    libssl-dev libdeflate-dev libarchive-dev libpugixml-dev libarchive-tools
    libgtest-dev libgmock-dev libbenchmark-dev
    clang-14 libclang-rt-14-dev
    time
    dpkg-dev lintian appstream desktop-file-utils shared-mime-info man-db zsh fish
    librsvg2-bin xvfb
)
for platform in "$@"; do
    case "$platform" in
        windows) packages+=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest wine64) ;;
        arm64) packages+=(crossbuild-essential-arm64 qemu-user-static libstdc++6:arm64
                          libssl-dev:arm64 libdeflate-dev:arm64 libarchive-dev:arm64
                          libpugixml-dev:arm64 libgtest-dev:arm64 libgmock-dev:arm64) ;;
        *) echo "scripts/deps.sh: no platform '$platform' (windows, arm64)" >&2; exit 2 ;;
    esac
done

missing=()
for package in "${packages[@]}"; do
    # A package installed for a second architecture as well gives one status line for each.
    if ! dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -qx 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}" >&2
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Please install as root: ${missing[*]}" >&2; exit 1; }
    sudo=(sudo)
fi
# Packages of another architecture come from that architecture's lists.
for package in "${missing[@]}"; do
    architecture=${package##*:}
    [ "$architecture" != "$package" ] || continue
    if ! dpkg --print-foreign-architectures | grep -qx "$architecture"; then
        "${sudo[@]}" dpkg --add-architecture "$architecture"
    fi
done
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
