// SPDX-License-Identifier: MIT
// libFuzzer target: the DAT file parser on arbitrary text. A refusal names the file and says
// what is wrong; an accepted DAT's rows carry its name and hashes of the right number of
// lower-case hexadecimal digits, and a lookup over them finds each row again by its hashes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "identity/dat_file.h"
#include "identity/known_dumps.h"

namespace {

using namespace vindle;
using fuzz::require;

bool isHash(std::string_view digits, std::size_t length) {
    return digits.empty() ||
           (digits.size() == length && std::all_of(digits.begin(), digits.end(), [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
            }));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Outcome<DatFile> parsed = parseDatFile("fuzz.dat", text);
    if (!parsed.succeeded()) {
        require(parsed.failureText().rfind("fuzz.dat", 0) == 0 &&
                    parsed.failureText().size() > std::string_view("fuzz.dat: ").size(),
                "a DAT refused without its name and a reason");
        return 0;
    }
    const DatFile& dat = parsed.value();
    require(!dat.name().empty(), "a DAT without a name");
    for (const KnownDump& dump : dat.dumps()) {
        require(dump.list == dat.name(), "a row that does not name its DAT");
        require(isHash(dump.crc32, 8) && isHash(dump.sha1, 40), "a malformed hash in a row");
        require(!dump.crc32.empty() || !dump.sha1.empty(), "a row without a hash");
    }
    const DumpLookup lookup({dat.dumps()});
    for (const KnownDump& dump : dat.dumps()) {
        if (dump.crc32.empty() || dump.sha1.empty()) continue;
        const std::optional<DumpMatch> found =
            lookup.findByHashes(dump.size, dump.crc32, dump.sha1);
        require(found && found->dump->sha1 == dump.sha1, "a row not found by its own hashes");
    }
    return 0;
}
