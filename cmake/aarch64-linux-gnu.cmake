# SPDX-License-Identifier: MIT
# Cross-building for arm64 Linux on a Debian host: the cross compiler of crossbuild-essential-arm64
# and the libraries of the arm64 architecture installed beside the host's (multiarch, after
# `dpkg --add-architecture arm64`: libssl-dev:arm64, libdeflate-dev:arm64 and the others that
# scripts/deps.sh arm64 names). The built programs and test suites run under qemu-user.
#     cmake -S . -B build/arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
#           -DVINDLE_BUILD_APP=OFF
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Libraries and headers come from the multiarch folders (/usr/lib/aarch64-linux-gnu and
# /usr/include), so there is no separate root to search; pkg-config reads only the arm64 files
# and the architecture-independent ones.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Test discovery and ctest start the arm64 programs through the emulator. Without -L it finds the
# dynamic loader and the libraries through multiarch (/lib/ld-linux-aarch64.so.1, libc6:arm64 and
# libstdc++6:arm64); with -L /usr/aarch64-linux-gnu every fork() hangs under it.
find_program(VINDLE_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64)
if(VINDLE_QEMU_AARCH64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VINDLE_QEMU_AARCH64})
endif()
