// SPDX-License-Identifier: MIT
// DAT files in a build made without pugixml (the Windows build): refused with a message that
// says why; the built-in tables of known dumps are there as in every build.
#include "identity/dat_file.h"

namespace vindle {

namespace {

Outcome<DatFile> unavailable(std::string_view path) {
    return Outcome<DatFile>::failure(std::string(path) +
                                     ": DAT files cannot be read: this build was made without "
                                     "pugixml");
}

}  // namespace

Outcome<DatFile> parseDatFile(std::string_view path, std::string_view) {
    return unavailable(path);
}

Outcome<DatFile> readDatFile(const std::string& path) {
    return unavailable(path);
}

}  // namespace vindle
