// SPDX-License-Identifier: MIT
#include "base/failure_texts.h"

#include "base/messages.h"

namespace vindle {

namespace {

// Endings that several texts share.
constexpr const char* suffixInUse = ".\nMaybe its used by other program.";
// Unlike the other endings this one starts with a space, not a full stop: it completes the
// sentence "Can't read data from" or "Can't write data to".
constexpr const char* suffixDiskErrors = " this file.\nMaybe disk has read/write errors.";
constexpr const char* suffixOnlyOriginal = ".\nOnly original Kickstarts are supported.";
constexpr const char* suffixNotKickstart = ".\nThis is not Kickstart image.";
// Ends where the number belongs, so it is passed to formatText with the offset's digits straight
// after it, not to withSuffix.
constexpr const char* suffixCorrupted = ".\nMaybe image is corrupted.\nOffset: ";

// One side must be a std::string first, as two C strings cannot be joined with +.
std::string withSuffix(const char* text, const char* suffix) {
    return std::string(text) + suffix;
}

// The words stand in the middle of a sentence, after "Invalid module", hence the lower case. The
// switch has no default, so a compiler that checks enum switches can point out a new ModuleField
// without a name.
const char* fieldName(ModuleField field) {
    switch (field) {
        case ModuleField::StartAddress:
            return "start address";
        case ModuleField::ContinueScanAddress:
            return "continue scan address";
        case ModuleField::NameAddress:
            return "name address";
        case ModuleField::NameString:
            return "name string";
        case ModuleField::VersionAddress:
            return "version address";
        case ModuleField::VersionString:
            return "version string";
        case ModuleField::InitCodeAddress:
            return "init code address";
    }
    // Reached only for a value outside the cases above; an empty string still gives %s something
    // valid to print.
    return "";
}

}  // namespace

std::string cannotOpenForReadText() {
    return withSuffix("Can't open this file for read", suffixInUse);
}

std::string cannotOpenObjectForReadText() {
    return withSuffix("Can't open this object for read", suffixInUse);
}

std::string readFailureText() {
    return withSuffix("Can't read data from", suffixDiskErrors);
}

std::string cannotOpenForWriteText() {
    return withSuffix("Can't open this file for write", suffixInUse);
}

std::string writeFailureText() {
    return withSuffix("Can't write data to", suffixDiskErrors);
}

std::string unknownVersionText() {
    return withSuffix("Unknown Kickstart version (bytes 12-19)", suffixOnlyOriginal);
}

std::string wrongSignatureText() {
    return withSuffix("Wrong Kickstart signature (bytes 0-3)", suffixNotKickstart);
}

std::string wrongMarkText() {
    return withSuffix("Wrong Kickstart mark (bytes 8-11)", suffixNotKickstart);
}

// The checksum is padded to eight digits: 0x1A2B appears as (00001A2B).
std::string badChecksumText(std::uint32_t storedChecksum) {
    return formatText("Bad checksum (%08X) for this version%s",
                      static_cast<unsigned>(storedChecksum), suffixOnlyOriginal);
}

std::string modulesNotFoundText() {
    return withSuffix("Resident modules not found", suffixNotKickstart);
}

std::string tooShortTagText() {
    return withSuffix("Too short resident module tag", suffixNotKickstart);
}

// Six digits is the least width, not a limit: offset 0x1F4 ends the text as "Offset: 0001F4", and
// a larger one takes more digits. The cast fits the argument to %X, which takes an unsigned int
// where std::size_t may be wider.
std::string invalidBaseAddressText(std::size_t offset) {
    return formatText("Invalid Kickstart base address%s%06X", suffixCorrupted,
                      static_cast<unsigned>(offset));
}

std::string tooManyModulesText() {
    return withSuffix("Too many resident modules (max 45)", suffixOnlyOriginal);
}

std::string tooManyModulesExtendedText() {
    return "Too many resident modules (max 70).\nThis limit can be enlarged.";
}

// The second sentence is written out because suffixCorrupted would go on to "Offset: ", and this
// failure has no offset to give.
std::string missingTagText() {
    return "Missing valid resident module tag.\nMaybe image is corrupted.";
}

std::string wrongModuleCountText() {
    return withSuffix("Wrong number of resident modules", suffixOnlyOriginal);
}

std::string invalidModuleText(ModuleField field, std::size_t offset) {
    return formatText("Invalid module %s%s%06X", fieldName(field), suffixCorrupted,
                      static_cast<unsigned>(offset));
}

// Builds the texts through the same functions that word each failure, so the two cannot differ.
// The one checksum and the one offset given are used in every text that shows such a number. The
// two texts about writing are not in the list.
std::vector<FailureText> informationBoxFailureTexts(std::uint32_t storedChecksum,
                                                    std::size_t offset) {
    // The texts that name an offset begin on the box's first line, the others on its second.
    constexpr TextStart second = TextStart::SecondLine;
    // The base address text has three lines, the offset being on the last, which is why it starts
    // a line higher than its two-line neighbours. A new failure text has to be added here by hand.
    std::vector<FailureText> texts = {
        {wrongSizeText, second},
        {cannotOpenForReadText(), second},
        {cannotOpenObjectForReadText(), second},
        {outOfMemoryText, second},
        {readFailureText(), second},
        {unknownVersionText(), second},
        {wrongSignatureText(), second},
        {wrongMarkText(), second},
        {badChecksumText(storedChecksum), second},
        {modulesNotFoundText(), second},
        {tooShortTagText(), second},
        {invalidBaseAddressText(offset), TextStart::FirstLine},
        {tooManyModulesText(), second},
        {tooManyModulesExtendedText(), second},
        {missingTagText(), second},
        {wrongModuleCountText(), second},
    };
    // One text for each entry of moduleFields, all with the same offset; a field absent from
    // moduleFields gets none here.
    for (ModuleField field : moduleFields)
        texts.push_back({invalidModuleText(field, offset), TextStart::FirstLine});
    return texts;
}

}  // namespace vindle
