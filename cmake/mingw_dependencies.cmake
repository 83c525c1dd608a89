# SPDX-License-Identifier: MIT
# The libraries of the Windows build, which Debian packages for the host only. CLI11 and
# nlohmann-json are headers alone, but their CMake files name /usr/include, which would put the
# host's C library headers before mingw's: their own header folders are copied into the build
# folder, and the config files found for them are made here and name only that copy. GoogleTest
# is built from Debian's source of it (googletest) with the mingw compiler.
set(staged_include ${CMAKE_BINARY_DIR}/mingw-dependencies/include)
set(staged_config ${CMAKE_BINARY_DIR}/mingw-dependencies/config)

# Copies folder (under the host's /usr/include, found by header) into the staged include folder
# and makes package's config file, which defines target on that copy; package's own version file
# from Debian (it names no path) answers the version asked for.
function(vindle_stage_header_library package target header folder)
    find_path(${package}_HOST_INCLUDE ${header} PATHS /usr/include NO_DEFAULT_PATH
              NO_CMAKE_FIND_ROOT_PATH)
    if(NOT ${package}_HOST_INCLUDE)
        message(FATAL_ERROR "${header} not found in /usr/include: scripts/deps.sh installs it")
    endif()
    file(REMOVE_RECURSE ${staged_include}/${folder})
    file(COPY ${${package}_HOST_INCLUDE}/${folder} DESTINATION ${staged_include})
    set(directory ${staged_config}/${package})
    file(WRITE ${directory}/${package}Config.cmake
        "if(NOT TARGET ${target})\n"
        "    add_library(${target} INTERFACE IMPORTED GLOBAL)\n"
        "    set_target_properties(${target} PROPERTIES\n"
        "        INTERFACE_INCLUDE_DIRECTORIES \"${staged_include}\"\n"
        "        INTERFACE_SYSTEM_INCLUDE_DIRECTORIES \"${staged_include}\")\n"
        "endif()\n")
    file(GLOB version_files /usr/share/cmake/${package}/${package}ConfigVersion.cmake
         /usr/lib/cmake/${package}/${package}ConfigVersion.cmake
         /usr/share/${package}/cmake/${package}ConfigVersion.cmake)
    if(version_files)
        list(GET version_files 0 version_file)
        file(COPY ${version_file} DESTINATION ${directory})
    endif()
    set(${package}_DIR ${directory} CACHE PATH "The staged ${package} of the Windows build" FORCE)
endfunction()

vindle_stage_header_library(CLI11 CLI11::CLI11 CLI/CLI.hpp CLI)
vindle_stage_header_library(nlohmann_json nlohmann_json::nlohmann_json nlohmann/json.hpp nlohmann)

if(BUILD_TESTING)
    set(googletest_source /usr/src/googletest)
    if(NOT EXISTS ${googletest_source}/CMakeLists.txt)
        message(FATAL_ERROR "${googletest_source} not found: scripts/deps.sh installs googletest")
    endif()
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(${googletest_source} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()
