// SPDX-License-Identifier: MIT
#include "archive/archive_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>

#include "archive/archive_library.h"
#include "archive/archive_names.h"

namespace vindle {

namespace {

constexpr std::size_t blockSize = 64 * 1024;

std::string_view baseName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The name of a single compressed file's one entry: the file's own name without the ending.
std::string singleEntryName(std::string_view archiveName, const char* stored) {
    const std::string_view name = baseName(archiveName);
    for (std::string_view ending : compressionEndings) {
        if (endsWithIgnoringCase(name, ending) && name.size() > ending.size()) {
            return std::string(name.substr(0, name.size() - ending.size()));
        }
    }
    return stored != nullptr ? std::string(stored) : std::string("data");
}

struct ReaderFree {
    decltype(&::archive_read_free) free;
    void operator()(archive* reader) const { free(reader); }
};
using Reader = std::unique_ptr<archive, ReaderFree>;

// Only the kinds collections use: every other format libarchive knows (ISO images, cpio, mtree
// and more) would claim files that are nothing of the sort. The raw format stands for a single
// compressed file; without a compression filter it is no archive at all.
Reader newReader(const ArchiveLibrary& api) {
    Reader reader(api.archive_read_new(), ReaderFree{api.archive_read_free});
    if (!reader) throw std::bad_alloc();
    archive* a = reader.get();
    api.archive_read_support_filter_gzip(a);
    api.archive_read_support_filter_bzip2(a);
    api.archive_read_support_filter_xz(a);
    api.archive_read_support_filter_lzma(a);
    api.archive_read_support_filter_zstd(a);
    api.archive_read_support_format_zip(a);
    api.archive_read_support_format_7zip(a);
    api.archive_read_support_format_lha(a);
    api.archive_read_support_format_tar(a);
    api.archive_read_support_format_raw(a);
    return reader;
}

std::string errorText(const ArchiveLibrary& api, archive* a) {
    const char* text = api.archive_error_string(a);
    return text != nullptr ? std::string(text) : std::string("unknown error");
}

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                             : a + b;
}

// What one file costs to unpack, over every archive inside it: the bounds hold for the whole.
struct Budget {
    const ArchiveLimits& limits;
    std::uint64_t packed = 0;  // the size of the file itself
    std::uint64_t unpacked = 0;
    std::size_t entries = 0;

    void add(std::uint64_t bytes) { unpacked = saturatingAdd(unpacked, bytes); }
    bool exceeded() const {
        if (unpacked <= limits.ratioFloor) return false;
        return unpacked / std::max<std::uint64_t>(packed, 1) > limits.maxRatio;
    }
};

class ArchiveWalk {
public:
    ArchiveWalk(const ArchiveLibrary& api, Budget& budget, const EntryVisitor& visit, int depth)
        : api_(api), budget_(budget), visit_(visit), depth_(depth) {}

    // Reads the opened reader to its end. archiveName names a single compressed file's entry.
    ArchiveResult walk(archive* a, std::string_view archiveName, std::string_view prefix) {
        ArchiveResult result;
        bool first = true;
        for (;;) {
            archive_entry* header = nullptr;
            const int status = api_.archive_read_next_header(a, &header);
            if (status == ARCHIVE_EOF) break;
            if (first) {
                const bool plainFile = api_.archive_format(a) == ARCHIVE_FORMAT_RAW &&
                                       api_.archive_filter_code(a, 0) == ARCHIVE_FILTER_NONE;
                if (plainFile || (status == ARCHIVE_FATAL && api_.archive_format(a) == 0)) {
                    result.end = ArchiveEnd::NotAnArchive;
                    return result;
                }
                first = false;
            }
            if (status == ARCHIVE_FATAL || status == ARCHIVE_RETRY) {
                result.end = api_.archive_read_has_encrypted_entries(a) > 0 && result.entries == 0
                                 ? ArchiveEnd::Encrypted
                                 : ArchiveEnd::Damaged;
                result.detail = errorText(api_, a);
                return result;
            }
            const auto type = api_.archive_entry_filetype(header);
            if (type != AE_IFREG && type != 0) continue;  // folders, links, devices
            ++result.entries;
            if (++budget_.entries > budget_.limits.maxEntries) {
                result.end = ArchiveEnd::TooManyEntries;
                return result;
            }
            ArchiveEntry entry;
            entry.name = std::string(prefix) + entryName(a, header, archiveName);
            if (status == ARCHIVE_FAILED) {
                entry.kind = EntryKind::Unreadable;
                entry.detail = errorText(api_, a);
                visit_(entry);
                continue;
            }
            const bool sized = api_.archive_entry_size_is_set(header) != 0;
            const std::uint64_t size =
                sized ? static_cast<std::uint64_t>(
                            std::max<la_int64_t>(api_.archive_entry_size(header), 0))
                      : 0;
            if (sized) budget_.add(size);
            if (budget_.exceeded()) {
                result.end = ArchiveEnd::ZipBomb;
                return result;
            }
            if (api_.archive_entry_is_encrypted(header)) {
                entry.kind = EntryKind::Encrypted;
                visit_(entry);
                continue;
            }
            const std::string_view name = entry.name;
            if (hasLzxName(name)) {
                entry.kind = EntryKind::Lzx;
                visit_(entry);
                continue;
            }
            if (hasArchiveName(name) && api_.archive_format(a) != ARCHIVE_FORMAT_RAW) {
                if (depth_ > 0) {
                    entry.kind = EntryKind::TooDeep;
                    visit_(entry);
                    continue;
                }
                const std::optional<ArchiveResult> ended = readInner(a, entry);
                if (ended) return *ended;
                continue;
            }
            std::optional<ArchiveResult> ended = readData(a, entry, sized, size);
            if (ended) return *ended;
        }
        if (first) result.end = ArchiveEnd::NotAnArchive;  // nothing at all: an empty input
        return result;
    }

private:
    std::string entryName(archive* a, archive_entry* header, std::string_view archiveName) {
        const char* stored = api_.archive_entry_pathname(header);
        if (stored == nullptr) stored = api_.archive_entry_pathname_utf8(header);
        if (api_.archive_format(a) == ARCHIVE_FORMAT_RAW) {
            return singleEntryName(archiveName, stored);
        }
        return stored != nullptr ? std::string(stored) : std::string();
    }

    // The entry's data: whole when it has a size worth checking, else only as far as needed to
    // know that it has not. A failed read passes the entry over; one that leaves the archive
    // unreadable ends it.
    std::optional<ArchiveResult> readData(archive* a, ArchiveEntry& entry, bool sized,
                                          std::uint64_t size) {
        const ArchiveLimits& limits = budget_.limits;
        const auto wanted = [&](std::uint64_t n) {
            return n <= limits.maxEntryBytes && limits.wantsSize && limits.wantsSize(n);
        };
        if (sized && !wanted(size)) {
            entry.kind = EntryKind::OtherSize;
            visit_(entry);
            return std::nullopt;  // the next header skips the data, unpacked only where it must be
        }
        ImageBytes& bytes = entry.bytes;
        // One byte more than the limit tells an entry that is too large from one that fits.
        const std::size_t capacity =
            sized ? static_cast<std::size_t>(size) + 1 : limits.maxEntryBytes + 1;
        bytes.resizeForOverwrite(sized ? capacity : std::min(capacity, blockSize));
        std::size_t done = 0;
        for (;;) {
            if (done == bytes.size()) {
                if (bytes.size() >= capacity) break;
                bytes.resizeForOverwrite(std::min(capacity, bytes.size() * 2));
            }
            const la_ssize_t got =
                api_.archive_read_data(a, bytes.data() + done, bytes.size() - done);
            if (got == 0) break;
            if (got < 0) return unreadable(a, entry, got);
            done += static_cast<std::size_t>(got);
            if (!sized) {
                budget_.add(static_cast<std::uint64_t>(got));
                if (budget_.exceeded()) return ArchiveResult{ArchiveEnd::ZipBomb, {}, 0};
            }
        }
        bytes.resize(done);
        if (done > limits.maxEntryBytes || !wanted(done)) {
            bytes = ImageBytes();
            entry.kind = EntryKind::OtherSize;
            // What is left of an entry of no known size is unpacked here, counted against the
            // bound, rather than by the next header unseen.
            if (!sized) {
                if (std::optional<ArchiveResult> ended = drain(a, entry)) return ended;
            }
        }
        visit_(entry);
        return std::nullopt;
    }

    std::optional<ArchiveResult> drain(archive* a, ArchiveEntry& entry) {
        std::array<std::uint8_t, blockSize> scratch;
        for (;;) {
            const la_ssize_t got = api_.archive_read_data(a, scratch.data(), scratch.size());
            if (got == 0) return std::nullopt;
            if (got < 0) return unreadable(a, entry, got);
            budget_.add(static_cast<std::uint64_t>(got));
            if (budget_.exceeded()) return ArchiveResult{ArchiveEnd::ZipBomb, {}, 0};
        }
    }

    // A failed read: the entry is passed over, and the archive goes on unless the reader says it
    // cannot.
    std::optional<ArchiveResult> unreadable(archive* a, ArchiveEntry& entry, la_ssize_t status) {
        const bool fatal = status == ARCHIVE_FATAL;
        entry.bytes = ImageBytes();
        entry.kind = EntryKind::Unreadable;
        entry.detail = errorText(api_, a);
        visit_(entry);
        if (fatal) return ArchiveResult{ArchiveEnd::Damaged, entry.detail, 0};
        return std::nullopt;
    }

    // An archive inside the archive, read from the outer one's stream as it is unpacked.
    struct InnerSource {
        const ArchiveLibrary* api;
        archive* outer;
        std::array<std::uint8_t, blockSize> block;
    };

    static la_ssize_t readOuter(archive*, void* data, const void** buffer) {
        auto* source = static_cast<InnerSource*>(data);
        *buffer = source->block.data();
        const la_ssize_t got = source->api->archive_read_data(source->outer, source->block.data(),
                                                              source->block.size());
        return got < 0 ? ARCHIVE_FATAL : got;
    }

    std::optional<ArchiveResult> readInner(archive* a, ArchiveEntry& entry) {
        auto source = std::make_unique<InnerSource>();
        source->api = &api_;
        source->outer = a;
        Reader inner = newReader(api_);
        const std::string prefix = entry.name + "/";
        ArchiveResult innerResult;
        if (api_.archive_read_open(inner.get(), source.get(), nullptr, readOuter, nullptr) !=
            ARCHIVE_OK) {
            innerResult.end = ArchiveEnd::Damaged;
            innerResult.detail = errorText(api_, inner.get());
        } else {
            ArchiveWalk walk(api_, budget_, visit_, depth_ + 1);
            innerResult = walk.walk(inner.get(), entry.name, prefix);
        }
        switch (innerResult.end) {
            case ArchiveEnd::Complete:
                return std::nullopt;
            case ArchiveEnd::ZipBomb:
            case ArchiveEnd::TooManyEntries:
                return ArchiveResult{innerResult.end, innerResult.detail, 0};
            case ArchiveEnd::Encrypted:
                entry.kind = EntryKind::Encrypted;
                break;
            case ArchiveEnd::Lzx:
                entry.kind = EntryKind::Lzx;
                break;
            case ArchiveEnd::NotAnArchive:
                entry.kind = EntryKind::Unreadable;
                entry.detail = "it is not an archive of a kind that can be read";
                break;
            case ArchiveEnd::Damaged:
            case ArchiveEnd::CannotOpen:
                entry.kind = EntryKind::Unreadable;
                entry.detail = innerResult.detail;
                break;
        }
        visit_(entry);
        return std::nullopt;
    }

    const ArchiveLibrary& api_;
    Budget& budget_;
    const EntryVisitor& visit_;
    int depth_;
};

ArchiveResult walkOpened(const ArchiveLibrary& api, archive* a, std::string_view name,
                         std::uint64_t packed, const ArchiveLimits& limits,
                         const EntryVisitor& visit) {
    Budget budget{limits, packed};
    ArchiveWalk walk(api, budget, visit, 0);
    return walk.walk(a, name, {});
}

struct DescriptorCloser {
    int descriptor;
    ~DescriptorCloser() {
        if (descriptor >= 0) ::close(descriptor);
    }
};

}  // namespace

ArchiveResult readArchive(const std::string& path, const ArchiveLimits& limits,
                          const EntryVisitor& visit) {
    // The file is opened once, without waiting (a named pipe without writer opens at once and is
    // then no regular file); its size and its first bytes are asked of the open descriptor, which
    // libarchive then reads. Where libarchive cannot be loaded, an archive is known by its name or
    // its first bytes, as in a build without it, and refused unread.
    int opened;
    do {
        opened = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0) return {ArchiveEnd::CannotOpen, std::strerror(errno), 0};
    DescriptorCloser closer{opened};
    struct stat status {};
    if (::fstat(opened, &status) != 0 || !S_ISREG(status.st_mode)) {
        return {ArchiveEnd::NotAnArchive, {}, 0};
    }
    std::array<std::uint8_t, archiveMarksLength> first{};
    const ssize_t got = ::pread(opened, first.data(), first.size(), 0);
    const Bytes start(first.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
    if (startsWithLzxMark(start)) return {ArchiveEnd::Lzx, {}, 0};
    if (status.st_size == 0) return {ArchiveEnd::NotAnArchive, {}, 0};
    const ArchiveLibraryLoad& loaded = archiveLibrary();
    if (!loaded.library) {
        if (hasArchiveName(path) || startsLikeAnArchive(start)) {
            return {ArchiveEnd::CannotOpen, loaded.refusal, 0};
        }
        return {ArchiveEnd::NotAnArchive, {}, 0};
    }
    const ArchiveLibrary& api = *loaded.library;
    // libarchive looks at the first bytes as it opens: a file that no kind read here claims fails
    // there.
    Reader reader = newReader(api);
    if (api.archive_read_open_fd(reader.get(), opened, 256 * 1024) != ARCHIVE_OK) {
        return {ArchiveEnd::NotAnArchive, {}, 0};
    }
    return walkOpened(api, reader.get(), path, static_cast<std::uint64_t>(status.st_size), limits,
                      visit);
}

ArchiveResult readArchiveMember(const ArchiveMemberPath& member, const ArchiveLimits& limits,
                                std::optional<ArchiveEntry>& found) {
    return readArchive(member.archive, limits, [&](ArchiveEntry& entry) {
        if (!found && entry.name == member.entry) found = std::move(entry);
    });
}

ArchiveResult readArchive(Bytes bytes, std::string_view name, const ArchiveLimits& limits,
                          const EntryVisitor& visit) {
    if (startsWithLzxMark(bytes)) return {ArchiveEnd::Lzx, {}, 0};
    if (bytes.empty()) return {ArchiveEnd::NotAnArchive, {}, 0};
    const ArchiveLibraryLoad& loaded = archiveLibrary();
    if (!loaded.library) {
        if (startsLikeAnArchive(bytes)) return {ArchiveEnd::CannotOpen, loaded.refusal, 0};
        return {ArchiveEnd::NotAnArchive, {}, 0};
    }
    const ArchiveLibrary& api = *loaded.library;
    Reader reader = newReader(api);
    if (api.archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
        return {ArchiveEnd::NotAnArchive, {}, 0};
    }
    return walkOpened(api, reader.get(), name, bytes.size(), limits, visit);
}

}  // namespace vindle
