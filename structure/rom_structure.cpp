// SPDX-License-Identifier: MIT
#include "structure/rom_structure.h"

#include <algorithm>
#include <cstring>

#include "analysis/catalogue.h"
#include "analysis/kickstart_layout.h"
#include "analysis/rom_checksum.h"
#include "base/image_file.h"
#include "base/messages.h"
#include "modules/address_map.h"

namespace vindle {

namespace {

// Describes the one ROM of an image, or the two halves of a 1 MB one: header fields, mapping
// address, resident modules and findings about what departs from a Kickstart. describeStructure
// runs describe and then makeChecks on each RomDescriber, because the checks of a 1 MB image need
// the sums of both halves. Inside describe, the match words are collected once, their pointers
// vote for a base address, and that base lets the scan turn tag pointers into image offsets. The
// describers of an image append to one findings vector, sorted by offset at the end. The
// RomStructure methods then judge the finished description.
constexpr std::size_t pointerEnd = tagField::matchTag + 4;  // the match word and its pointer

// Any signature a Kickstart of the catalogue has, whatever the size or the exception it needs.
bool isKnownSignature(Bytes rom, std::size_t offset) {
    return findKnownSignature(fourBytesAt(rom, offset)) != nullptr;
}

// Pads with zeros to at least digits places and never cuts: hex(0x80000, 8) gives "00080000",
// while a value too wide for digits is printed in full.
std::string hex(std::uint32_t value, int digits) {
    return formatText("%0*X", digits, static_cast<unsigned>(value));
}

// A match word at an even offset: the boot scan reads the ROM word by word.
struct MatchWord {
    std::uint32_t offset = 0;
    bool hasPointer = false;  // the 4 bytes of the match-tag pointer lie inside the ROM
    // Stays 0 when hasPointer is false, so hasPointer has to be tested first.
    std::uint32_t pointer = 0;
};

// Collects the match words of the range from (inclusive) to to (exclusive), which must not be
// empty, in ascending order of image offset. countBaseVotes and scan both rely on that order.
std::vector<MatchWord> findMatchWords(Bytes image, std::size_t from, std::size_t to) {
    std::vector<MatchWord> words;
    const std::uint8_t* const data = image.data();
    const std::uint8_t* at = data + from;
    // The first byte of a pair is searched for up to the ROM's second-last byte, so its second
    // byte is always there.
    const std::uint8_t* const last = data + to - 1;
    while (at < last) {
        const auto* hit = static_cast<const std::uint8_t*>(
            std::memchr(at, matchWord[0], static_cast<std::size_t>(last - at)));
        if (hit == nullptr) break;
        const auto offset = static_cast<std::size_t>(hit - data);
        // The ROMs start at even image offsets, so an even image offset is also an even offset
        // within the ROM. A hit at an odd offset is dropped even when both bytes match.
        if (offset % 2 == 0 && hit[1] == matchWord[1]) {
            MatchWord word;
            word.offset = static_cast<std::uint32_t>(offset);
            // Measured against the end of this ROM, not of the image: a pointer cut by the end of
            // the lower half is not completed with bytes of the upper one.
            word.hasPointer = to - offset >= pointerEnd;
            if (word.hasPointer) word.pointer = be32(image, offset + tagField::matchTag);
            words.push_back(word);
        }
        // One byte on, not two: after a hit at an odd offset the next candidate may be the very
        // next byte.
        at = hit + 1;
    }
    return words;
}

// One base address with the number of match words that name it. While votes are gathered each
// entry stands for a single word with votes 1; after counting there is one entry per base.
struct BaseVote {
    std::uint32_t base = 0;
    std::size_t votes = 0;
    std::uint32_t firstOffset = 0;
};

// Every match word with a pointer votes for the base its pointer implies; real tags all agree,
// match words inside code or data each name some other base. Among equal votes a base on a 64 KB
// boundary wins (ROMs are mapped on one), then the one named first.
std::vector<BaseVote> countBaseVotes(const std::vector<MatchWord>& words, std::uint32_t romOffset) {
    std::vector<BaseVote> votes;
    for (const MatchWord& word : words) {
        if (!word.hasPointer) continue;
        // The pointer less the word's offset within its ROM. A word at image offset 0x800B6 in the
        // upper half (romOffset 0x80000) with pointer 0xF800B6 gives 0xF800B6 - 0xB6 = 0xF80000.
        // For a stray pointer smaller than the offset the unsigned subtraction wraps, which merely
        // yields another odd base.
        votes.push_back(
            {static_cast<std::uint32_t>(word.pointer - (word.offset - romOffset)), 1, word.offset});
    }
    // Brings equal bases together so that one pass can count them. The sort must be stable: the
    // words came in ascending offset, so the first entry of each run carries the lowest offset,
    // which becomes firstOffset of the counted vote.
    std::stable_sort(votes.begin(), votes.end(),
                     [](const BaseVote& a, const BaseVote& b) { return a.base < b.base; });
    std::vector<BaseVote> counted;
    for (const BaseVote& vote : votes) {
        if (!counted.empty() && counted.back().base == vote.base) {
            ++counted.back().votes;
        } else {
            counted.push_back(vote);
        }
    }
    // Each word votes once, so no two bases share a firstOffset and the last comparison leaves no
    // ties; a plain sort therefore gives a fixed order.
    std::sort(counted.begin(), counted.end(), [](const BaseVote& a, const BaseVote& b) {
        if (a.votes != b.votes) return a.votes > b.votes;
        const bool aAligned = (a.base & 0xFFFF) == 0;
        const bool bAligned = (b.base & 0xFFFF) == 0;
        if (aAligned != bAligned) return aAligned;
        return a.firstOffset < b.firstOffset;
    });
    return counted;
}

// Bytes the system's texts never hold: the control characters bar tab, line feed and carriage
// return, DEL and the C1 controls.
bool isTextByte(std::uint8_t b) {
    if (b < 0x20) return b == '\t' || b == '\n' || b == '\r';
    return b != 0x7F && !(b >= 0x80 && b < 0xA0);
}

// The bytes found at a text address, whether or not they turn out to be a text; isText decides
// that.
struct TagText {
    std::string bytes;
    bool terminated = false;  // a NUL ends it within maxTextLength bytes and the ROM
};

// Reads from offset up to the NUL, the length limit or romEnd, whichever comes first. offset must
// lie below romEnd, otherwise the unsigned subtraction wraps; the caller makes sure of it with
// AddressMap::contains.
TagText readText(Bytes image, std::size_t offset, std::size_t romEnd) {
    // One byte more than the limit, so that a text of exactly maxTextLength bytes still has its
    // NUL seen and counts as terminated.
    const std::size_t window = std::min(romEnd - offset, maxTextLength + 1);
    const auto* start = image.data() + offset;
    const auto* nul = static_cast<const std::uint8_t*>(std::memchr(start, 0, window));
    TagText text;
    text.terminated = nul != nullptr;
    // Without a NUL the bytes are kept all the same, but the extra byte of the window is left off.
    const std::size_t length =
        nul ? static_cast<std::size_t>(nul - start) : std::min(window, maxTextLength);
    text.bytes.assign(reinterpret_cast<const char*>(start), length);
    return text;
}

// The empty test is needed on its own, since all_of is true for an empty range.
bool isText(const TagText& text) {
    return text.terminated && !text.bytes.empty() &&
           std::all_of(text.bytes.begin(), text.bytes.end(),
                       [](char c) { return isTextByte(static_cast<std::uint8_t>(c)); });
}

// Describes one ROM, size bytes at romOffset of the image. It keeps the whole image because match
// words, tags and findings use image offsets, and it holds findings by reference, so that vector
// must outlive it. describe comes first; makeChecks then works on the StructureRom that describe
// returned.
class RomDescriber {
public:
    RomDescriber(Bytes image, std::uint32_t romOffset, std::uint32_t size,
                 std::vector<Finding>& findings)
        : image_(image), romOffset_(romOffset), size_(size), findings_(findings) {}

    // Everything but the header checks, which for a 1 MB image wait for the whole image's sum.
    StructureRom describe() {
        StructureRom rom;
        readHeader(rom.header);
        const std::vector<MatchWord> words =
            findMatchWords(image_, romOffset_, std::size_t{romOffset_} + size_);
        // Must run before the scan: it sets baseAddress, which stays empty when no match word has
        // a pointer. The scan is then skipped and the ROM ends up with the NoModules finding
        // below.
        chooseBase(rom.header, words);
        if (rom.header.baseAddress) {
            const AddressMap map(romOffset_, size_, *rom.header.baseAddress);
            rom.header.resetPcInside = map.contains(rom.header.resetPc);
            scan(rom, words, map);
        }
        if (rom.modules.empty()) {
            add(FindingKind::NoModules, romOffset_,
                formatText("the boot scan takes no resident tag from the ROM at %06X",
                           static_cast<unsigned>(romOffset_)));
        }
        return rom;
    }

    // Turns the header values read by describe into the list of checks, passed or not, and adds a
    // finding for each failed one except the release key. wholeChecksumCorrect is empty for an
    // image that is a single ROM.
    void makeChecks(StructureRom& rom, std::optional<bool> wholeChecksumCorrect) {
        const RomHeader& h = rom.header;
        const std::uint32_t storedAt = at(storedChecksumOffset(size_));

        std::string expectedSignatures;
        for (const KnownSignature& known : kickstartSignatures) {
            if (!expectedSignatures.empty()) {
                // Joins the list as prose: commas between the entries and " or " before the last
                // one, recognised by its address in the table.
                expectedSignatures += &known == &kickstartSignatures.back() ? " or " : ", ";
            }
            expectedSignatures += hex(wordOf(known.bytes), 8);
        }
        check(rom, "signature", at(signatureOffset), hex(h.signature, 8), expectedSignatures,
              h.signatureKnown, FindingKind::Signature);
        check(rom, "mark", at(markOffset), hex(h.mark, 8), hex(wordOf(standardMark), 8),
              h.markStandard, FindingKind::Mark);

        std::string key;
        for (std::uint8_t b : h.key)
            key += hex(b, 2);
        std::string keyValue = key;
        if (h.catalogueRow) keyValue += formatText(" (row %u)", *h.catalogueRow);
        // Entered directly rather than through check: a key that is in no catalogue row shows as a
        // failed check but adds no finding.
        rom.checks.push_back({"release key", at(keyOffset), keyValue, "a catalogue row",
                              h.catalogueRow.has_value()});

        // A 1 MB ROM is summed as a whole; its halves then need not sum right on their own.
        const bool wholeRight = wholeChecksumCorrect.value_or(false);
        std::string sum = formatText("stored %s, sum %s", hex(h.storedChecksum, 8).c_str(),
                                     hex(h.romSum, 8).c_str());
        if (wholeRight) sum += ", whole image FFFFFFFF";
        check(rom, "ROM checksum", storedAt, sum, "sum FFFFFFFF", h.checksumCorrect || wholeRight,
              FindingKind::Checksum);

        std::string sizes = hex(size_, 8);
        // Only the upper half of a 1 MB image has an offset other than 0. Its size word may give
        // the half or the whole image, so the expected text reads "00080000 or 00100000", the same
        // two values readHeader accepts.
        if (romOffset_ != 0) sizes += " or " + hex(static_cast<std::uint32_t>(image_.size()), 8);
        check(rom, "ROM size", at(size_ - romSizeFromEnd), hex(h.romSizeWord, 8), sizes,
              h.romSizeMatches, FindingKind::RomSize);

        std::string footer;
        std::string expectedFooter;
        for (std::size_t i = 0; i < h.footer.size(); ++i) {
            if (i != 0) {
                footer += ' ';
                expectedFooter += ' ';
            }
            footer += hex(h.footer[i], 4);
            expectedFooter += hex(static_cast<std::uint32_t>(firstAutovector + i), 4);
        }
        check(rom, "autovectors", at(size_ - autovectorsFromEnd), footer, expectedFooter,
              h.footerStandard, FindingKind::Footer);
    }

private:
    std::uint32_t romEnd() const { return romOffset_ + size_; }
    // The image offset of an offset into this ROM.
    std::uint32_t at(std::size_t offset) const {
        return static_cast<std::uint32_t>(romOffset_ + offset);
    }

    void add(FindingKind kind, std::uint32_t offset, std::string text) {
        findings_.push_back({kind, offset, std::move(text)});
    }

    // Fills the header from this ROM's own bytes. The fields near the end of the ROM are found by
    // counting back from size_, so the same code serves every image size.
    void readHeader(RomHeader& header) const {
        const Bytes rom = image_.subspan(romOffset_, size_);
        header.offset = romOffset_;
        header.size = size_;
        header.signature = be32(rom, signatureOffset);
        header.signatureKnown = isKnownSignature(rom, signatureOffset);
        header.resetPc = be32(rom, resetPcOffset);
        header.mark = be32(rom, markOffset);
        header.markStandard = header.mark == wordOf(standardMark);
        std::copy_n(rom.begin() + keyOffset, header.key.size(), header.key.begin());
        // The key begins with two big-endian words, version and revision: bytes 00 28 00 3F read
        // as 40 and 63.
        header.version = be16(rom, keyOffset);
        header.revision = be16(rom, keyOffset + 2);
        const unsigned row = lookupRomIndex(rom.subspan(keyOffset, header.key.size()));
        if (row != unknownRomIndex) {
            header.catalogueRow = row;
            header.releaseLabel = kickstartCatalogue()[row].versionLabel;
        }
        header.storedChecksum = storedChecksumOf(rom);
        header.romSum = romChecksum(rom);
        header.checksumCorrect = header.romSum == correctRomSum;
        header.romSizeWord = be32(rom, size_ - romSizeFromEnd);
        header.romSizeMatches =
            header.romSizeWord == size_ || (romOffset_ != 0 && header.romSizeWord == image_.size());
        // Assumed standard until one word breaks the run: word i must equal firstAutovector + i.
        header.footerStandard = true;
        for (std::size_t i = 0; i < header.footer.size(); ++i) {
            header.footer[i] = be16(rom, size_ - autovectorsFromEnd + 2 * i);
            if (header.footer[i] != firstAutovector + i) header.footerStandard = false;
        }
        // This tests the ROM's size, not the image's, so each half of a 1 MB image is looked at
        // too.
        if (size_ == imageSize512K) {
            header.secondHeader = isKnownSignature(rom, secondHeaderOffset);
        }
    }

    // Takes the winner of the vote as the ROM's base. A single vote is enough, so baseVotes (for
    // the winner) and baseCandidates (all votes cast) are kept to show how well the base is
    // supported; findsRom asks for at least two votes when the checksum is not right.
    void chooseBase(RomHeader& header, const std::vector<MatchWord>& words) {
        const std::vector<BaseVote> votes = countBaseVotes(words, romOffset_);
        for (const BaseVote& vote : votes)
            header.baseCandidates += vote.votes;
        if (votes.empty()) return;
        header.baseAddress = votes.front().base;
        header.baseVotes = votes.front().votes;
        // One stray pointer is noise; two that agree on another mapping are worth a look.
        for (std::size_t i = 1; i < votes.size() && votes[i].votes >= 2; ++i) {
            // The finding marks the pointer, which follows the two bytes of the match word.
            add(FindingKind::OtherBase, votes[i].firstOffset + 2,
                formatText("%zu match words say the ROM is mapped at %06X, not at %06X",
                           votes[i].votes, static_cast<unsigned>(votes[i].base),
                           static_cast<unsigned>(votes.front().base)));
        }
    }

    // The boot scan: word by word, a match word is a tag when its match-tag pointer names the tag
    // itself; after a tag the scan goes on at the tag's end-skip address.
    void scan(StructureRom& rom, const std::vector<MatchWord>& words, const AddressMap& map) {
        // The first image offset at which a tag is taken again. It starts at the ROM's beginning,
        // so no word lies below it until a module has been taken.
        std::uint32_t resume = romOffset_;
        const StructureModule* enclosing = nullptr;
        for (const MatchWord& word : words) {
            const std::uint32_t o = word.offset;
            const bool pointsAtItself = word.hasPointer && word.pointer == map.addressOf(o);
            // Tested before anything else: words inside a module are skipped as the boot scan
            // skips them and are not counted in matchWordsPassedOver. Only one that points at
            // itself is reported, since it looks like a real tag that the scan never reaches.
            if (o < resume) {
                if (pointsAtItself && enclosing != nullptr) {
                    add(FindingKind::OverlappingTag, o,
                        formatText("a tag at %06X lies inside the module at %06X, whose end-skip "
                                   "address %08X passes over it",
                                   static_cast<unsigned>(o),
                                   static_cast<unsigned>(enclosing->offset),
                                   static_cast<unsigned>(enclosing->endSkip)));
                }
                continue;
            }
            if (!pointsAtItself) {
                ++rom.matchWordsPassedOver;
                continue;
            }
            // The match word and its pointer may fit while the rest of the tag does not. Such a
            // tag must not be decoded, and resume stays as it was.
            if (romEnd() - o < residentTagSize) {
                add(FindingKind::TagCutOff, o,
                    formatText("the tag at %06X runs past the end of the ROM",
                               static_cast<unsigned>(o)));
                continue;
            }
            rom.modules.push_back(readModule(o, map));
            // Set anew after each push_back, because the vector may move its modules when it grows
            // and an older pointer would then dangle.
            enclosing = &rom.modules.back();
            resume = nextSearch(*enclosing, map);
        }
    }

    // Decodes the tag at o, which the caller has found to fit inside the ROM, and notes for each
    // of its addresses whether it lies in the ROM. Bad addresses and texts become findings; the
    // module is returned in any case.
    StructureModule readModule(std::uint32_t o, const AddressMap& map) {
        StructureModule module;
        module.offset = o;
        module.address = map.addressOf(o);
        const ResidentTag tag = decodeResidentTag(image_, o);
        module.endSkip = tag.endSkip;
        module.flags = tag.flags;
        module.version = tag.version;
        module.type = tag.type;
        module.priority = tag.priority;
        module.nameAddress = tag.nameAddress;
        module.idStringAddress = tag.idStringAddress;
        module.initAddress = tag.initAddress;
        // The end-skip address is exclusive, so the address just past the ROM is valid here: a
        // last module that fills the ROM ends there. The other addresses must name a byte inside.
        module.endSkipInside = map.containsOrEnd(module.endSkip);
        module.nameInside = map.contains(module.nameAddress);
        module.idStringInside = map.contains(module.idStringAddress);
        module.initInside = map.contains(module.initAddress);

        if (!module.endSkipInside) pointerOutside("end-skip", module.endSkip, o, tagField::endSkip);
        readModuleText("name", module.nameInside, module.nameAddress, o, tagField::name, map,
                       FindingKind::NameNotText, module.name);
        readModuleText("ID string", module.idStringInside, module.idStringAddress, o,
                       tagField::idString, map, FindingKind::IdStringNotText, module.idString);
        // exec calls no init code for a tag whose init address is 0.
        if (!module.initInside && module.initAddress != 0) {
            pointerOutside("init", module.initAddress, o, tagField::init);
        }
        return module;
    }

    void pointerOutside(const char* what, std::uint32_t address, std::uint32_t o,
                        std::uint32_t field) {
        // Placed at the field within the tag that holds the address, so the finding leads to the
        // bytes that are wrong.
        add(FindingKind::PointerOutside, o + field,
            formatText("the %s address %08X of the tag at %06X is outside the ROM", what,
                       static_cast<unsigned>(address), static_cast<unsigned>(o)));
    }

    void readModuleText(const char* what, bool inside, std::uint32_t address, std::uint32_t o,
                        std::uint32_t field, const AddressMap& map, FindingKind notText,
                        std::string& out) {
        // Has to come before offsetOf and readText, which need an address inside the ROM. out is
        // left as it was.
        if (!inside) {
            pointerOutside(what, address, o, field);
            return;
        }
        const std::uint32_t at = map.offsetOf(address);
        TagText text = readText(image_, at, romEnd());
        if (!isText(text)) {
            // The tests follow the order of those in isText, so the last case is reached only by a
            // terminated text that is not empty.
            const char* why = !text.terminated     ? "has no end within 256 bytes and the ROM"
                              : text.bytes.empty() ? "is empty"
                                                   : "holds control bytes";
            // Unlike a pointer finding, this one is placed at the text itself, not at the tag.
            add(notText, at,
                formatText("the %s of the tag at %06X %s", what, static_cast<unsigned>(o), why));
        }
        // Stored even when a finding was added, so out may hold control bytes or a text cut at the
        // length limit.
        out = std::move(text.bytes);
    }

    // The scan goes on at the end-skip address; one that points outside the ROM or back into the
    // tag would stop or loop the boot scan, so here the search goes on after the tag.
    std::uint32_t nextSearch(const StructureModule& module, const AddressMap& map) {
        const std::uint32_t afterTag = module.offset + residentTagSize;
        // No finding here: readModule has already reported the address as outside.
        if (!module.endSkipInside) return afterTag;
        const std::uint32_t end = map.offsetOf(module.endSkip);
        // An end-skip address exactly at the tag's end is accepted. Every path returns an offset
        // past the tag's start, so the search always moves forward.
        if (end < afterTag) {
            add(FindingKind::EndSkipTooLow, module.offset + tagField::endSkip,
                formatText("the end-skip address %08X of the tag at %06X points before the "
                           "tag's end",
                           static_cast<unsigned>(module.endSkip),
                           static_cast<unsigned>(module.offset)));
            return afterTag;
        }
        return end;
    }

    void check(StructureRom& rom, std::string_view name, std::uint32_t offset, std::string value,
               std::string expected, bool passed, FindingKind kind) {
        // The message has to be composed before value and expected are moved into the list of
        // checks below.
        if (!passed) {
            add(kind, offset,
                formatText("%.*s at %06X is %s, a Kickstart has %s", static_cast<int>(name.size()),
                           name.data(), static_cast<unsigned>(offset), value.c_str(),
                           expected.c_str()));
        }
        rom.checks.push_back({name, offset, std::move(value), std::move(expected), passed});
    }

    Bytes image_;
    std::uint32_t romOffset_;
    std::uint32_t size_;
    std::vector<Finding>& findings_;
};

}  // namespace

std::size_t RomStructure::moduleCount() const {
    std::size_t count = 0;
    for (const StructureRom& rom : roms)
        count += rom.modules.size();
    return count;
}

// Says whether the image really holds a ROM, which a few chance match words must not suggest.
// Modules are required in every case, together with a right checksum or a base in the usual range
// named by at least two tags: F80000 with two votes passes, 200000 with two votes does not.
bool RomStructure::findsRom() const {
    // Kickstarts and extension ROMs are mapped between 0xE00000 and the end of the 24-bit space.
    const auto kickstartBase = [](std::uint32_t base) {
        return base >= 0xE00000 && base <= 0xFF0000;
    };
    if (wholeChecksumCorrect.value_or(false) && moduleCount() > 0) return true;
    return std::any_of(roms.begin(), roms.end(), [&](const StructureRom& rom) {
        if (rom.modules.empty()) return false;
        const RomHeader& header = rom.header;
        return header.checksumCorrect ||
               (header.baseAddress && kickstartBase(*header.baseAddress) && header.baseVotes >= 2);
    });
}

// A ROM without modules is not held to its checksum, so an unused half of a 1 MB image does no
// harm. An image with no modules at all gives true, also one of a wrong size; the answer tells
// something only together with findsRom.
bool RomStructure::checksumsCorrect() const {
    if (wholeChecksumCorrect.value_or(false)) return true;
    return std::all_of(roms.begin(), roms.end(), [](const StructureRom& rom) {
        return rom.modules.empty() || rom.header.checksumCorrect;
    });
}

RomStructure describeStructure(Bytes image) {
    RomStructure structure;
    // Limited to 0xFFFFFFFF, so that a file of 4 GB or more does not wrap to a small size.
    structure.imageSize = static_cast<std::uint32_t>(std::min<std::size_t>(image.size(), ~0u));
    if (!isImageSize(image.size())) {
        // A wrong size is the only finding then, and roms stays empty: the header offsets hold
        // only for the accepted sizes.
        structure.findings.push_back(
            {FindingKind::Size, 0,
             formatText("the image has %zu bytes; a Kickstart image has 256 KB, 512 KB or 1 MB",
                        image.size())});
        return structure;
    }
    const auto size = static_cast<std::uint32_t>(image.size());
    if (size == imageSize1M) {
        RomDescriber lower(image, 0, imageSize512K, structure.findings);
        RomDescriber upper(image, imageSize512K, imageSize512K, structure.findings);
        StructureRom lowerRom = lower.describe();
        StructureRom upperRom = upper.describe();
        // Two halves that each sum to correctRomSum sum to it together (ones' complement), so the
        // whole image is summed once more only when a half does not.
        structure.wholeChecksumCorrect =
            (lowerRom.header.checksumCorrect && upperRom.header.checksumCorrect) ||
            romChecksum(image) == correctRomSum;
        lower.makeChecks(lowerRom, structure.wholeChecksumCorrect);
        upper.makeChecks(upperRom, structure.wholeChecksumCorrect);
        structure.roms.push_back(std::move(lowerRom));
        structure.roms.push_back(std::move(upperRom));
    } else {
        RomDescriber describer(image, 0, size, structure.findings);
        StructureRom rom = describer.describe();
        describer.makeChecks(rom, std::nullopt);
        structure.roms.push_back(std::move(rom));
    }
    // Findings arrive by stage (scan of each half, then checks of each half), not by place. Those
    // at the same offset keep the order in which they were added.
    std::stable_sort(structure.findings.begin(), structure.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.offset < b.offset; });
    return structure;
}

// Gives each kind a short fixed name; Footer is called "autovectors", as in its check. With no
// default case, a compiler that warns about unhandled enumerators points out a new kind without a
// name.
std::string_view findingKindName(FindingKind kind) {
    switch (kind) {
        case FindingKind::Size:
            return "size";
        case FindingKind::Signature:
            return "signature";
        case FindingKind::Mark:
            return "mark";
        case FindingKind::RomSize:
            return "romSize";
        case FindingKind::Footer:
            return "autovectors";
        case FindingKind::Checksum:
            return "checksum";
        case FindingKind::NoModules:
            return "noModules";
        case FindingKind::OtherBase:
            return "otherBase";
        case FindingKind::TagCutOff:
            return "tagCutOff";
        case FindingKind::PointerOutside:
            return "pointerOutside";
        case FindingKind::EndSkipTooLow:
            return "endSkipTooLow";
        case FindingKind::OverlappingTag:
            return "overlappingTag";
        case FindingKind::NameNotText:
            return "nameNotText";
        case FindingKind::IdStringNotText:
            return "idStringNotText";
    }
    return "unknown";
}

}  // namespace vindle
