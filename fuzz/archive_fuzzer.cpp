// SPDX-License-Identifier: MIT
// libFuzzer target: the archive reader on arbitrary bytes, as a file named like each kind of
// archive would be. Whatever the bytes, the reader must end, hand over no entry larger than its
// limit and no candidate of a size it was not asked for, and keep its bound on what it unpacks.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "archive/archive_reader.h"
#include "forms/recognise.h"

namespace {

using namespace vindle;

void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "archive_fuzzer: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ArchiveLimits limits;
    limits.maxEntryBytes = 0x400000 + 11;
    limits.wantsSize = [](std::uint64_t n) { return isImageSize(n) || canHoldForm(n); };
    limits.maxEntries = 1000;
    limits.ratioFloor = 16u << 20;
    const Bytes bytes(data, size);
    for (const char* name : {"fuzz.zip", "fuzz.rom.gz"}) {
        std::uint64_t handedOver = 0;
        readArchive(bytes, name, limits, [&](ArchiveEntry& entry) {
            handedOver += entry.bytes.size();
            require(entry.bytes.size() <= limits.maxEntryBytes, "an entry beyond the limit");
            if (entry.kind == EntryKind::Candidate) {
                require(limits.wantsSize(entry.bytes.size()), "a candidate of an unwanted size");
            } else {
                require(entry.bytes.empty(), "bytes of an entry passed over");
            }
        });
        require(handedOver <= limits.ratioFloor + limits.maxRatio * (size + 1) + limits.maxEntryBytes,
                "more unpacked than the bound allows");
    }
    return 0;
}
