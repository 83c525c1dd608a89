# SPDX-License-Identifier: MIT
# The Windows programs as a zip: `cpack -G ZIP` in the Windows build (build/windows) makes
# vindle-<version>-windows-x86_64.zip with vindle-check.exe, vindle-rom.exe, the tables of known
# dumps and the licence, in one folder of that name. The programs are linked statically and need
# no DLL beside them.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME vindle)
set(CPACK_PACKAGE_VENDOR "The Vindle developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Amiga Kickstart ROM image checker")
set(CPACK_PACKAGE_FILE_NAME vindle-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
