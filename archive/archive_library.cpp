// SPDX-License-Identifier: MIT
#include "archive/archive_library.h"

#include <dlfcn.h>

namespace vindle {

namespace {

// Every libarchive 3 is this one library to the loader, whatever its minor version; the functions
// taken are all in 3.3.3 and later.
static_assert(ARCHIVE_VERSION_NUMBER >= 3003003 && ARCHIVE_VERSION_NUMBER < 4000000,
              "the reader is written for libarchive 3, libarchive.so.13");
constexpr const char* libarchiveName = "libarchive.so.13";

std::string refusal(const char* why) {
    std::string text = "archives cannot be read: libarchive could not be loaded";
    if (why != nullptr) text += std::string(" (") + why + ")";
    return text;
}

// A function of the library, as the pointer type its header gives it: POSIX makes the object
// pointer dlsym returns convertible to a function pointer.
template <typename Function>
bool take(void* handle, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    return function != nullptr;
}

}  // namespace

ArchiveLibraryLoad loadArchiveLibrary(const char* name) {
    // Its own libraries are bound at once, so that one missing fails here and not in the middle of
    // an archive; and its names stay its own, out of the way of the program's.
    void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return {std::nullopt, refusal(::dlerror())};
    ArchiveLibrary library;
#define VINDLE_TAKE_ARCHIVE_FUNCTION(function)                         \
    if (!take(handle, #function, library.function)) {                  \
        ArchiveLibraryLoad failed{std::nullopt, refusal(::dlerror())}; \
        ::dlclose(handle);                                             \
        return failed;                                                 \
    }
    VINDLE_ARCHIVE_FUNCTIONS(VINDLE_TAKE_ARCHIVE_FUNCTION)
#undef VINDLE_TAKE_ARCHIVE_FUNCTION
    return {library, {}};
}

const ArchiveLibraryLoad& archiveLibrary() {
    static const ArchiveLibraryLoad loaded = loadArchiveLibrary(libarchiveName);
    return loaded;
}

}  // namespace vindle
