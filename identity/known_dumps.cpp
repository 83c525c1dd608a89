// SPDX-License-Identifier: MIT
#include "identity/known_dumps.h"

#include <array>

#include "identity/hashes.h"

namespace vindle {

namespace {

// clang-format off
constexpr KnownDump knownDumpRows[] = {
#include "identity/known_dump_rows.inc"
};
// clang-format on

constexpr std::array<std::uint64_t, 4> imageOrHalfSizes{0x20000, 0x40000, 0x80000, 0x100000};
// The sizes of the images an overdump may start with, smallest first.
constexpr std::array<std::uint64_t, 3> imageSizes{0x40000, 0x80000, 0x100000};

// The key under which a row is found by its description: its list and its description.
std::string descriptionKey(std::string_view list, std::string_view description) {
    std::string key(list);
    key += '\n';
    key += description;
    return key;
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
    for (std::uint64_t s : imageOrHalfSizes) {
        if (size == s) return true;
    }
    return false;
}

DumpLookup::DumpLookup(std::vector<std::span<const KnownDump>> lists) : lists_(std::move(lists)) {
    std::size_t order = 0;
    for (std::span<const KnownDump> list : lists_) {
        for (const KnownDump& dump : list) {
            const Entry entry{order++, &dump};
            if (!dump.crc32.empty()) byCrc32_.emplace(dump.crc32, entry);
            if (!dump.sha1.empty()) bySha1_.emplace(dump.sha1, entry);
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

std::optional<DumpMatch> DumpLookup::find(Bytes content, std::string_view sha1) const {
    const std::string crc32 = crc32Hex(content);
    std::string computed;
    if (sha1.empty() && sha1Needed(crc32)) {
        computed = sha1Hex(content);
        sha1 = computed;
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

std::optional<Overdump> findOverdump(const DumpLookup& lookup, Bytes file) {
    // The CRC32 of each image size's first part is had on the way to the next.
    std::uint32_t crc = 0;
    std::uint64_t done = 0;
    for (std::uint64_t size : imageSizes) {
        if (size >= file.size()) break;
        crc = crc32Of(file.subspan(done, size - done), crc);
        done = size;
        const Bytes image = file.first(size);
        const std::string crcText = crc32Hex(crc);
        const std::string sha1 = lookup.sha1Needed(crcText) ? sha1Hex(image) : std::string();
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
