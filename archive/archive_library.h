// SPDX-License-Identifier: MIT
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <optional>
#include <string>

namespace vindle {

// The functions of libarchive the reader calls. Linked, libarchive and the dozen libraries it
// brings (libxml2, ICU, nettle and the compressors) would be loaded at every start, a few
// milliseconds before the first file, though most runs meet no archive. So it is loaded when the
// first archive is read, and these are taken from it, each of the type its header declares.
#define VINDLE_ARCHIVE_FUNCTIONS(FUNCTION)       \
    FUNCTION(archive_read_new)                   \
    FUNCTION(archive_read_free)                  \
    FUNCTION(archive_read_support_filter_gzip)   \
    FUNCTION(archive_read_support_filter_bzip2)  \
    FUNCTION(archive_read_support_filter_xz)     \
    FUNCTION(archive_read_support_filter_lzma)   \
    FUNCTION(archive_read_support_filter_zstd)   \
    FUNCTION(archive_read_support_format_zip)    \
    FUNCTION(archive_read_support_format_7zip)   \
    FUNCTION(archive_read_support_format_lha)    \
    FUNCTION(archive_read_support_format_tar)    \
    FUNCTION(archive_read_support_format_raw)    \
    FUNCTION(archive_read_open)                  \
    FUNCTION(archive_read_open_fd)               \
    FUNCTION(archive_read_open_memory)           \
    FUNCTION(archive_read_next_header)           \
    FUNCTION(archive_read_data)                  \
    FUNCTION(archive_read_has_encrypted_entries) \
    FUNCTION(archive_format)                     \
    FUNCTION(archive_filter_code)                \
    FUNCTION(archive_error_string)               \
    FUNCTION(archive_entry_filetype)             \
    FUNCTION(archive_entry_size_is_set)          \
    FUNCTION(archive_entry_size)                 \
    FUNCTION(archive_entry_is_encrypted)         \
    FUNCTION(archive_entry_pathname)             \
    FUNCTION(archive_entry_pathname_utf8)

struct ArchiveLibrary {
#define VINDLE_ARCHIVE_FUNCTION_POINTER(name) decltype(&::name) name = nullptr;
    VINDLE_ARCHIVE_FUNCTIONS(VINDLE_ARCHIVE_FUNCTION_POINTER)
#undef VINDLE_ARCHIVE_FUNCTION_POINTER
};

// The library with every function above, or why archives cannot be read: the text that refuses
// each of them, "archives cannot be read: libarchive could not be loaded (...)", with what the
// system's loader said.
struct ArchiveLibraryLoad {
    std::optional<ArchiveLibrary> library;
    std::string refusal;
};

// Loads the library of that name and takes every function from it; a library that lacks one is
// not used. What is loaded stays loaded.
ArchiveLibraryLoad loadArchiveLibrary(const char* name);

// libarchive itself, loaded on the first call, once, whichever thread makes it.
const ArchiveLibraryLoad& archiveLibrary();

}  // namespace vindle
