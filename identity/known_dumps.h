// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/byte_order.h"

namespace vindle {

// The forms a listed file content has. The halves are those of a 32-bit machine's two 16-bit
// chips (hi: bytes 0-1 of every longword, lo: bytes 2-3); even and odd bytes those of two 8-bit
// chips (byte 0 and byte 1 of every word).
enum class DumpForm {
    Plain,
    ByteSwapped,
    HiHalf,
    LoHalf,
    HiHalfSwapped,
    LoHalfSwapped,
    EvenBytes,
    OddBytes,
    Extension,
    Key,      // the key file of encrypted images
    Unknown,  // a DAT file does not say
};

// What the lists say of a dump. The last two come from DAT files only.
enum class DumpStatus {
    Verified,         // marked as a verified good dump
    Listed,           // listed without a mark
    Overdump,         // more bytes than the ROM holds
    Patched,          // bytes changed by a patch
    Hacked,           // changed by hand
    FreeReplacement,  // a free replacement ROM, not a dump of an original
    KeyFile,          // the key file of encrypted images
    BadDump,          // a DAT's "baddump": known to be a bad dump
};

// "plain", "byte-swapped", ..., as the table and --json name them; "unknown" for Unknown.
std::string_view dumpFormName(DumpForm form);
// "verified", "listed", ..., "baddump".
std::string_view dumpStatusName(DumpStatus status);
// A good dump of what it claims to be: the dump is neither an overdump nor changed nor bad.
bool isGoodDump(DumpStatus status);

// One file content a list knows. Hashes are lower-case hexadecimal digits, empty when the list
// gives none; size 0 when it gives none.
struct KnownDump {
    std::uint64_t size = 0;
    std::string_view crc32;  // 8 digits
    std::string_view sha1;   // 40 digits
    std::string_view version;
    DumpForm form = DumpForm::Unknown;
    std::string_view model;
    DumpStatus status = DumpStatus::Listed;
    std::string_view description;  // the built-in table's pattern, or a DAT's name for the file
    unsigned sources = 1;          // independent lists that give this content
    std::string_view list;         // the DAT's name; empty for the built-in table
};

// The rows Vindle carries, made from data/known-dumps.tsv when it is built.
std::span<const KnownDump> builtInDumps();

// Which hash found a content.
enum class DumpHash { Sha1, Crc32 };

struct DumpMatch {
    const KnownDump* dump = nullptr;
    DumpHash matchedBy = DumpHash::Sha1;
};

// The sizes a content found by its CRC32 alone may have: those of an image or of a half of one.
bool isImageOrHalfSize(std::uint64_t size);

// What is known of a content before it is looked up, so that no hash is computed twice and the
// SHA-1 only where a row may need it.
struct LookupHints {
    std::string_view crc32;  // already computed (8 digits), else empty
    std::string_view sha1;   // already computed (40 digits), else empty
    // The analysis accepted the content as a plain image of this release (the catalogue's label,
    // "3.1 (40.63)"). Such a content can be only a row of a plain image, an extension ROM or an
    // unknown form, of its size, whose version is the release's; so a row that gives a SHA-1 alone
    // asks for the SHA-1 of an accepted image only then. Without it, any such row asks for it.
    std::optional<std::string_view> acceptedAs;
};

// The lists a lookup walks, in the order given (the built-in table first, then the DAT files):
// where two lists know one content, the first names it. The rows stay where they are; the
// lookup keeps pointers to them.
class DumpLookup {
public:
    explicit DumpLookup(std::vector<std::span<const KnownDump>> lists);

    // The row for content, or nothing. A row with a SHA-1 is claimed only by that SHA-1, a row
    // with a CRC32 alone by the CRC32 and a size of an image or half (and the row's own size
    // where it gives one). The SHA-1 is computed only when a row with that CRC32 has one, unless
    // the caller already has it (sha1, 40 digits), so a content no list knows costs one CRC32.
    std::optional<DumpMatch> find(Bytes content, const LookupHints& hints = {}) const;
    std::optional<DumpMatch> find(Bytes content, std::string_view sha1) const {
        LookupHints hints;
        hints.sha1 = sha1;
        return find(content, hints);
    }
    // The same from the hashes; sha1 empty when not computed (the rows that have one are then
    // left alone), crc32 the 8 digits.
    std::optional<DumpMatch> findByHashes(std::uint64_t size, std::string_view crc32,
                                          std::string_view sha1) const;
    // Whether a row with a SHA-1 has this CRC32: only then is the SHA-1 worth computing.
    bool sha1Needed(std::string_view crc32) const;
    // Whether a row that gives a SHA-1 and no CRC32 may be a content of this size (see
    // LookupHints::acceptedAs): then its SHA-1 is computed whatever its CRC32. wholeImage: the
    // content is a whole image (the first part of an overdump), accepted or not, so that halves,
    // byte-swapped images and keys are not it.
    bool sha1OnlyRowMayBe(std::uint64_t size, std::optional<std::string_view> acceptedAs,
                          bool wholeImage = false) const;

    // A half's partner in the same list: the row of the other half of the same ROM (the same
    // description with "hi half" and "lo half" exchanged, which the table's pattern makes one).
    const KnownDump* otherHalf(const KnownDump& half) const;

private:
    struct Entry {
        std::size_t order;  // the row's place in the lists, walked in order
        const KnownDump* dump;
    };
    std::vector<std::span<const KnownDump>> lists_;
    std::unordered_multimap<std::string_view, Entry> byCrc32_;
    std::unordered_multimap<std::string_view, Entry> bySha1_;
    std::unordered_map<std::string, const KnownDump*> byDescription_;
    std::vector<const KnownDump*> sha1Only_;  // the rows that give a SHA-1 and no CRC32
};

// A file longer than an image whose first bytes are a known image: an overdump of it, the rest
// of the file being bytes the ROM does not hold.
struct Overdump {
    DumpMatch image;
    std::uint64_t imageSize = 0;
};
// crc32Prefixes: the CRC32 of the file's first 256 kB, 512 kB and 1 MB where it is longer, when
// already had on the way to the whole file's (see crc32WithPrefixes); computed here otherwise.
std::optional<Overdump> findOverdump(const DumpLookup& lookup, Bytes file,
                                     std::span<const std::uint32_t> crc32Prefixes = {});

// The CRC32 of a file and, on the way, of each image size's first part shorter than the file,
// smallest first: one pass for the file and its overdump lookup.
struct Crc32WithPrefixes {
    std::uint32_t whole = 0;
    std::vector<std::uint32_t> prefixes;
};
Crc32WithPrefixes crc32WithPrefixes(Bytes file);

}  // namespace vindle
