// SPDX-License-Identifier: MIT
#include "identity/known_dumps.h"

#include <algorithm>
#include <array>

#include "base/image_file.h"
#include "identity/hashes.h"

namespace vindle {

namespace {

// clang-format off
constexpr KnownDump knownDumpRows[] = {
#include "identity/known_dump_rows.inc"
};
// clang-format on

// The key under which a row is found by its description: its list and its description.
std::string descriptionKey(std::string_view list, std::string_view description) {
    std::string key(list);
    key += '\n';
    key += description;
    return key;
}

// "40.63" from the catalogue's label "3.1 (40.63)": the version.revision in its last brackets;
// empty when the label gives none there.
std::string_view labelVersion(std::string_view label) {
    const std::size_t open = label.rfind('(');
    if (open == std::string_view::npos || !label.ends_with(')')) return {};
    const std::string_view inside = label.substr(open + 1, label.size() - open - 2);
    const std::size_t dot = inside.find('.');
    const auto digits = [](std::string_view text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (dot == std::string_view::npos || !digits(inside.substr(0, dot)) ||
        !digits(inside.substr(dot + 1))) {
        return {};
    }
    return inside;
}

bool isHalf(DumpForm form) {
    return form == DumpForm::HiHalf || form == DumpForm::LoHalf ||
           form == DumpForm::HiHalfSwapped || form == DumpForm::LoHalfSwapped;
}

}  // namespace

std::string_view dumpFormName(DumpForm form) {
    switch (form) {
        case DumpForm::Plain:
            return "plain";
        case DumpForm::ByteSwapped:
            return "byte-swapped";
        case DumpForm::HiHalf:
            return "hi-half";
        case DumpForm::LoHalf:
            return "lo-half";
        case DumpForm::HiHalfSwapped:
            return "hi-half-swapped";
        case DumpForm::LoHalfSwapped:
            return "lo-half-swapped";
        case DumpForm::EvenBytes:
            return "even-bytes";
        case DumpForm::OddBytes:
            return "odd-bytes";
        case DumpForm::Extension:
            return "extension";
        case DumpForm::Key:
            return "key";
        case DumpForm::Unknown:
            break;
    }
    return "unknown";
}

std::string_view dumpStatusName(DumpStatus status) {
    switch (status) {
        case DumpStatus::Verified:
            return "verified";
        case DumpStatus::Listed:
            return "listed";
        case DumpStatus::Overdump:
            return "overdump";
        case DumpStatus::Patched:
            return "patched";
        case DumpStatus::Hacked:
            return "hacked";
        case DumpStatus::FreeReplacement:
            return "free-replacement";
        case DumpStatus::KeyFile:
            return "key-file";
        case DumpStatus::BadDump:
            break;
    }
    return "baddump";
}

bool isGoodDump(DumpStatus status) {
    switch (status) {
        case DumpStatus::Verified:
        case DumpStatus::Listed:
        case DumpStatus::FreeReplacement:
        case DumpStatus::KeyFile:
            return true;
        case DumpStatus::Overdump:
        case DumpStatus::Patched:
        case DumpStatus::Hacked:
        case DumpStatus::BadDump:
            break;
    }
    return false;
}

std::span<const KnownDump> builtInDumps() {
    return knownDumpRows;
}

bool isImageOrHalfSize(std::uint64_t size) {
    return isImageSize(size) || std::ranges::find(halfImageSizes, size) != halfImageSizes.end();
}

DumpLookup::DumpLookup(std::vector<std::span<const KnownDump>> lists) : lists_(std::move(lists)) {
    std::size_t order = 0;
    for (std::span<const KnownDump> list : lists_) {
        for (const KnownDump& dump : list) {
            const Entry entry{order++, &dump};
            if (!dump.crc32.empty()) byCrc32_.emplace(dump.crc32, entry);
            if (!dump.sha1.empty()) bySha1_.emplace(dump.sha1, entry);
            if (dump.crc32.empty() && !dump.sha1.empty()) sha1Only_.push_back(&dump);
            if (isHalf(dump.form)) {
                byDescription_.emplace(descriptionKey(dump.list, dump.description), &dump);
            }
        }
    }
}

bool DumpLookup::sha1Needed(std::string_view crc32) const {
    const auto [from, to] = byCrc32_.equal_range(crc32);
    for (auto it = from; it != to; ++it) {
        if (!it->second.dump->sha1.empty()) return true;
    }
    return false;
}

bool DumpLookup::sha1OnlyRowMayBe(std::uint64_t size, std::optional<std::string_view> acceptedAs,
                                  bool wholeImage) const {
    if (!acceptedAs && !wholeImage) return !sha1Only_.empty();
    const std::string_view version = acceptedAs ? labelVersion(*acceptedAs) : std::string_view();
    // The catalogue names the extension ROMs of the CDTV, CD32 and A570 "... extended ...".
    const bool extension = acceptedAs && acceptedAs->find("extended") != std::string_view::npos;
    for (const KnownDump* dump : sha1Only_) {
        // A whole image (and one the analysis accepts has its signature where a plain image has
        // it) is no byte-swapped image, no half and no key.
        if (dump->form != DumpForm::Plain && dump->form != DumpForm::Extension &&
            dump->form != DumpForm::Unknown) {
            continue;
        }
        if (dump->size != 0 && dump->size != size) continue;
        // A release whose label gives no version may be any row's.
        if (!acceptedAs || version.empty()) return true;
        if (dump->form == DumpForm::Extension) {
            // The version the lists give an extension ROM is not the one in its header ("1.0"
            // for the CDTV's 34.1001): any extension ROM's row may be an extension ROM.
            if (extension) return true;
            continue;
        }
        // A row without a version may be any release's.
        if (dump->version.empty() || dump->version == version) return true;
    }
    return false;
}

std::optional<DumpMatch> DumpLookup::findByHashes(std::uint64_t size, std::string_view crc32,
                                                  std::string_view sha1) const {
    // The multimaps hold the rows of one hash in no set order: the row walked first (the first
    // list's, and within a list the earlier row) names the content.
    const auto better = [](const Entry* best, const Entry& candidate) {
        return best == nullptr || candidate.order < best->order ? &candidate : best;
    };
    if (!sha1.empty()) {
        const Entry* found = nullptr;
        const auto [from, to] = bySha1_.equal_range(sha1);
        for (auto it = from; it != to; ++it)
            found = better(found, it->second);
        if (found != nullptr) return DumpMatch{found->dump, DumpHash::Sha1};
    }
    if (!isImageOrHalfSize(size)) return std::nullopt;
    const Entry* found = nullptr;
    const auto [from, to] = byCrc32_.equal_range(crc32);
    for (auto it = from; it != to; ++it) {
        const KnownDump& dump = *it->second.dump;
        // A row with a SHA-1 is that SHA-1's content: a CRC32 alone never claims it.
        if (!dump.sha1.empty()) continue;
        if (dump.size != 0 && dump.size != size) continue;
        found = better(found, it->second);
    }
    if (found != nullptr) return DumpMatch{found->dump, DumpHash::Crc32};
    return std::nullopt;
}

std::optional<DumpMatch> DumpLookup::find(Bytes content, const LookupHints& hints) const {
    std::string_view crc32 = hints.crc32;
    std::string crc32Computed;
    if (crc32.empty()) {
        crc32Computed = crc32Hex(content);
        crc32 = crc32Computed;
    }
    std::string_view sha1 = hints.sha1;
    std::string sha1Computed;
    if (sha1.empty() && (sha1Needed(crc32) || sha1OnlyRowMayBe(content.size(), hints.acceptedAs))) {
        sha1Computed = sha1Hex(content);
        sha1 = sha1Computed;
    }
    return findByHashes(content.size(), crc32, sha1);
}

const KnownDump* DumpLookup::otherHalf(const KnownDump& half) const {
    std::string description(half.description);
    const bool hi = half.form == DumpForm::HiHalf || half.form == DumpForm::HiHalfSwapped;
    if (!hi && half.form != DumpForm::LoHalf && half.form != DumpForm::LoHalfSwapped) {
        return nullptr;
    }
    const std::string_view word = hi ? "hi half" : "lo half";
    const std::size_t at = description.find(word);
    if (at == std::string::npos) return nullptr;
    description.replace(at, word.size(), hi ? "lo half" : "hi half");
    const auto it = byDescription_.find(descriptionKey(half.list, description));
    return it == byDescription_.end() ? nullptr : it->second;
}

Crc32WithPrefixes crc32WithPrefixes(Bytes file) {
    // The CRC32 of each image size's first part is had on the way to the next, and to the whole
    // (an overdump starts with an image of one of these sizes, smallest first).
    Crc32WithPrefixes crcs;
    std::uint64_t done = 0;
    for (std::uint64_t size : imageSizes) {
        if (size >= file.size()) break;
        crcs.whole = crc32Of(file.subspan(done, size - done), crcs.whole);
        crcs.prefixes.push_back(crcs.whole);
        done = size;
    }
    crcs.whole = crc32Of(file.subspan(done), crcs.whole);
    return crcs;
}

std::optional<Overdump> findOverdump(const DumpLookup& lookup, Bytes file,
                                     std::span<const std::uint32_t> crc32Prefixes) {
    std::uint32_t crc = 0;
    std::uint64_t done = 0;
    for (std::size_t k = 0; k < imageSizes.size(); ++k) {
        const std::uint64_t size = imageSizes[k];
        if (size >= file.size()) break;
        if (k < crc32Prefixes.size()) {
            crc = crc32Prefixes[k];
        } else {
            crc = crc32Of(file.subspan(done, size - done), crc);
        }
        done = size;
        const Bytes image = file.first(size);
        const std::string crcText = crc32Hex(crc);
        const std::string sha1 =
            lookup.sha1Needed(crcText) || lookup.sha1OnlyRowMayBe(size, std::nullopt, true)
                ? sha1Hex(image)
                : std::string();
        std::optional<DumpMatch> match = lookup.findByHashes(size, crcText, sha1);
        // An image of an overdump is a whole image: not a half, not one that is an overdump.
        if (match && match->dump->status != DumpStatus::Overdump && !isHalf(match->dump->form) &&
            match->dump->form != DumpForm::Key) {
            return Overdump{*match, size};
        }
    }
    return std::nullopt;
}

}  // namespace vindle
