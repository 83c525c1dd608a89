// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/image_file.h"
#include "base/messages.h"
#include "base/whole_file.h"
#include "forms/recognise.h"
#include "identity/hashes.h"
#include "identity/known_clause.h"

namespace vindle::cli {

class JsonWriter;

// Files larger than this are not read for hashes or forms.
inline constexpr std::uint64_t maxHashedFileSize = 64u << 20;

// The largest key file read.
inline constexpr std::uint64_t maxKeySize = 1u << 20;

// The key of an encrypted image: the file named by --rom-key, else rom.key in the image's own
// folder. Its bytes stay in memory for the recognition only; its path is what is shown.
struct KeyFile {
    std::string path;
    WholeFile read;

    bool readable() const { return read.succeeded(); }
    Bytes bytes() const { return *read.bytes; }
};
// Why a key file found cannot serve as a key, as a predicate after its name ("is too large (...)",
// "is empty", "cannot be opened for reading (...)"); nothing when it can.
std::optional<std::string> keyProblem(const KeyFile& key);

// Nothing when no key was named and there is no rom.key beside the image; a key that was named,
// or that is there but cannot be read, comes back with the failure of its read.
std::optional<KeyFile> findKey(const std::string& imagePath, const std::string& romKeyOption);

// What was found out about a file that the analysis refused as it is.
struct FormFinding {
    RecognisedForm form;
    std::optional<std::string> keyPath;  // the key tried, for an encrypted file
    // A key beside the image that is there but cannot serve: its path and why.
    std::optional<std::pair<std::string, std::string>> unusableKey;
};

// The look at the other forms, for a file the analysis refused as it is. Only files of a size a
// form can have are looked at; the key is read only for a file that starts with the encrypted
// header.
FormFinding findForm(const std::string& path, Bytes bytes, const std::string& romKeyOption);

// "0x080000": an offset in a file.
std::string offsetText(std::size_t offset);

// What a recognised form is, in a few words for the messages: "byte-swapped, one image written 2
// times", "the hi half of a 512 kB image ...".
std::string describeForm(const RecognisedForm& form);

// A path as a shell reads it back: left alone when it holds only safe characters, otherwise in
// single quotes.
std::string shellQuoted(std::string_view text);

// The file the line suggests for the plain image: beside the file, "-plain" (and "-slotN") added to
// its name, ending in ".rom".
std::string plainImageName(std::string_view path, const std::optional<std::string>& slot);

// The addition to the refusal on the default line, starting with its separator, or empty when
// nothing is to be added: what the file is, what is inside, and the command that writes the plain
// image. withHashes adds the CRC32 and SHA-1 of every plain image.
std::string formLineAddition(std::string_view path, const FormFinding& finding,
                             std::string_view romKeyOption, bool withHashes);

// The "form" member of a file's JSON object (nothing when no form was recognised). known: what
// the lists say of each plain image, whose objects then carry a "known" member; imageHashes: the
// images' hashes when already computed, in order.
void writeFormMember(JsonWriter& json, std::string_view path, const FormFinding& finding,
                     bool withHashes, const DumpIdentification* known = nullptr,
                     std::span<const FileHashes> imageHashes = {});

// The "crc32", "md5" and "sha1" members.
void writeHashMembers(JsonWriter& json, const FileHashes& hashes);

// "  crc32 ...  sha1 ...", as a line shows the hashes: only these two are computed.
std::string lineHashes(Bytes bytes);
// The two a line shows (md5 left empty), and their text.
FileHashes lineHashesOf(Bytes bytes);
std::string lineHashes(const FileHashes& hashes);

}  // namespace vindle::cli
