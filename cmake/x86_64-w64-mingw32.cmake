# SPDX-License-Identifier: MIT
# Cross-builds the Windows programs on Debian with mingw-w64 (g++-mingw-w64-x86-64-posix, whose
# POSIX thread model gives std::thread) and runs what it builds under wine:
#   cmake -S . -B build/windows -G Ninja --toolchain cmake/x86_64-w64-mingw32.cmake
# Libraries and headers come only from mingw's own tree; the header-only libraries and GoogleTest,
# which Debian packages for the host alone, are brought in by cmake/mingw_dependencies.cmake.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VINDLE_MINGW_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${VINDLE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VINDLE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VINDLE_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VINDLE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads mingw's .pc files only (zlib's), never the host's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/${VINDLE_MINGW_TRIPLET}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# The programs start without mingw's runtime DLLs beside them: libstdc++, libgcc and the thread
# library are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests and test discovery run the programs under wine (wine64) in the build folder's own prefix,
# with no display (the programs are console programs), no debug channels and no offer to install
# wine's .NET or HTML engines.
find_program(VINDLE_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(VINDLE_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all
        WINEDLLOVERRIDES=mscoree,mshtml= DISPLAY= ${VINDLE_WINE})
endif()
