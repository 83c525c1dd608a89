// SPDX-License-Identifier: MIT
#include "cli/structure_json.h"

#include <algorithm>
#include <string>

#include "cli/json_line.h"
#include "cli/json_writer.h"
#include "modules/node_types.h"

namespace vindle::cli {

namespace {

// Offsets and Amiga addresses read as six digits (more when they need them), checksums and long
// words as eight.
constexpr int addressDigits = 6;
constexpr int wordDigits = 8;

// Upper-case hexadecimal, at least digits long: a structure line has hundreds of these, too many
// for printf.
std::string hex(std::uint32_t value, int digits) {
    // Eight characters are enough, since a 32-bit value has at most eight hexadecimal digits.
    char text[8];
    int length = 0;
    // The digits come out lowest first, and the loop runs at least once so that zero still gives a
    // digit. With 0x1F and six digits, text holds F then 1, four zeros go in front, and the
    // reversed copy makes 00001F.
    do {
        text[length++] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    // The limit at zero matters when the value is longer than digits: a negative count would turn
    // into a huge size.
    std::string out(static_cast<std::size_t>(std::max(digits - length, 0)), '0');
    while (length > 0)
        out += text[--length];
    return out;
}

// Writes a value twice, as a number for programs and as text under the same name with Hex added:
// offset 31 gives offset 31 and offsetHex 00001F.
void hexMember(JsonWriter& json, std::string_view name, std::uint32_t value, int digits) {
    json.member(name, value);
    std::string hexName(name);
    hexName += "Hex";
    json.member(hexName, hex(value, digits));
}

// Adds its members to the object the caller has opened and neither opens nor closes one, so the
// header fields lie directly in the ROM's object.
void writeHeader(JsonWriter& json, const RomHeader& h) {
    hexMember(json, "offset", h.offset, addressDigits);
    json.member("size", h.size);
    hexMember(json, "signature", h.signature, wordDigits);
    json.member("signatureKnown", h.signatureKnown);
    // The same longword as the signature: the processor takes its initial stack pointer from the
    // first longword at reset.
    hexMember(json, "initialStack", h.signature, wordDigits);
    hexMember(json, "resetPc", h.resetPc, wordDigits);
    json.member("resetPcInside", h.resetPcInside);
    hexMember(json, "mark", h.mark, wordDigits);
    json.member("markStandard", h.markStandard);
    // Written by hand because hexMember cannot write null. Without a base address both members are
    // still there as null, so a reader finds the same keys in either case.
    json.key("baseAddress");
    if (h.baseAddress) {
        json.value(*h.baseAddress);
        json.member("baseAddressHex", hex(*h.baseAddress, addressDigits));
    } else {
        json.value(nullptr);
        json.member("baseAddressHex", nullptr);
    }
    json.member("baseVotes", static_cast<std::uint64_t>(h.baseVotes));
    json.member("baseCandidates", static_cast<std::uint64_t>(h.baseCandidates));
    std::string key;
    // Two digits for each byte with nothing between them, so the bytes 0A and FF read as 0AFF. The
    // leading zero keeps the byte borders clear.
    for (std::uint8_t b : h.key)
        key += hex(b, 2);
    json.member("key", key);
    json.member("version", unsigned{h.version});
    json.member("revision", unsigned{h.revision});
    json.key("catalogueRow");
    if (h.catalogueRow) {
        json.value(*h.catalogueRow);
    } else {
        json.value(nullptr);
    }
    // JSON text is UTF-8, so Latin-1 text is converted before it is written.
    json.member("release", latin1ToUtf8(h.releaseLabel));
    hexMember(json, "storedChecksum", h.storedChecksum, wordDigits);
    hexMember(json, "romSum", h.romSum, wordDigits);
    json.member("checksumCorrect", h.checksumCorrect);
    hexMember(json, "romSizeWord", h.romSizeWord, wordDigits);
    json.member("romSizeMatches", h.romSizeMatches);
    json.key("autovectors");
    json.beginArray();
    for (std::uint16_t word : h.footer)
        json.value(unsigned{word});
    json.endArray();
    json.member("autovectorsStandard", h.footerStandard);
    // Unlike the base address, this member is left out altogether when there is no value.
    if (h.secondHeader) json.member("secondHeader", *h.secondHeader);
}

void writeCheck(JsonWriter& json, const HeaderCheck& check) {
    json.beginObject();
    json.member("name", check.name);
    hexMember(json, "offset", check.offset, addressDigits);
    json.member("value", check.value);
    json.member("expected", check.expected);
    json.member("passed", check.passed);
    json.endObject();
}

// Each address is written even when its Inside member is false, so a reader must look at that
// member before following the address into the image.
void writeModule(JsonWriter& json, const StructureModule& m) {
    json.beginObject();
    hexMember(json, "offset", m.offset, addressDigits);
    hexMember(json, "address", m.address, addressDigits);
    json.member("name", latin1ToUtf8(m.name));
    json.member("idString", latin1ToUtf8(m.idString));
    json.member("version", unsigned{m.version});
    json.member("type", unsigned{m.type});
    json.member("typeName", nodeTypeName(m.type));
    // Kept signed, since a resident module's priority can be below zero.
    json.member("priority", int{m.priority});
    json.member("flags", unsigned{m.flags});
    json.member("flagNames", residentFlagNames(m.flags));
    hexMember(json, "initAddress", m.initAddress, addressDigits);
    json.member("initInside", m.initInside);
    hexMember(json, "endSkip", m.endSkip, addressDigits);
    json.member("endSkipInside", m.endSkipInside);
    hexMember(json, "nameAddress", m.nameAddress, addressDigits);
    json.member("nameInside", m.nameInside);
    hexMember(json, "idStringAddress", m.idStringAddress, addressDigits);
    json.member("idStringInside", m.idStringInside);
    json.endObject();
}

// One complete object for each ROM: the header members first, then the checks and the modules as
// arrays, which are written even when empty.
void writeRom(JsonWriter& json, const StructureRom& rom) {
    json.beginObject();
    writeHeader(json, rom.header);
    json.key("checks");
    json.beginArray();
    for (const HeaderCheck& check : rom.checks)
        writeCheck(json, check);
    json.endArray();
    json.member("matchWordsPassedOver", static_cast<std::uint64_t>(rom.matchWordsPassedOver));
    json.key("modules");
    json.beginArray();
    for (const StructureModule& module : rom.modules)
        writeModule(json, module);
    json.endArray();
    json.endObject();
}

}  // namespace

// Writes the whole structure as one object, so the writer must stand where a value may begin. The
// totals come before the ROMs they sum up, and the findings follow in an array of their own,
// beside the ROMs and not inside them.
void writeStructure(JsonWriter& json, const RomStructure& structure) {
    json.beginObject();
    json.member("imageSize", structure.imageSize);
    json.member("moduleCount", static_cast<std::uint64_t>(structure.moduleCount()));
    json.member("checksumsCorrect", structure.checksumsCorrect());
    // Present only when the structure holds a verdict for the whole image; a missing member is
    // therefore not the same as false.
    if (structure.wholeChecksumCorrect) {
        json.member("wholeChecksumCorrect", *structure.wholeChecksumCorrect);
    }
    json.key("roms");
    json.beginArray();
    for (const StructureRom& rom : structure.roms)
        writeRom(json, rom);
    json.endArray();
    json.key("findings");
    json.beginArray();
    for (const Finding& finding : structure.findings) {
        json.beginObject();
        json.member("kind", findingKindName(finding.kind));
        hexMember(json, "offset", finding.offset, addressDigits);
        json.member("text", finding.text);
        json.endObject();
    }
    json.endArray();
    json.endObject();
}

}  // namespace vindle::cli
