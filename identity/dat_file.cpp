// SPDX-License-Identifier: MIT
#include "identity/dat_file.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/platform/files.h"
#include "base/whole_file.h"

namespace vindle {

namespace {

// Where a failure is: the line of the byte at offset (counted from 1), or the file alone when
// the offset is not known.
std::string place(std::string_view path, std::string_view text, std::ptrdiff_t offset) {
    std::string where(path);
    // An offset equal to the size passes, so an error at the very end of the text still gets its
    // line.
    if (offset < 0 || static_cast<std::size_t>(offset) > text.size()) return where;
    const std::size_t line =
        1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + offset, '\n'));
    return where + ":" + std::to_string(line);
}

// True for an empty text as well, so the caller compares the length too.
bool isHexDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// The hashes computed by this program come from lowerHex in lower case, so a DAT's upper-case
// digits are brought to the same form.
std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Walks every node without recursion, so depth costs no stack; true when none lies deeper than
// maxDatDepth, else the first that does is in deepest.
bool depthWithin(const pugi::xml_node& root, pugi::xml_node& deepest) {
    std::size_t depth = 1;  // that of the document element
    pugi::xml_node node = root.first_child();
    while (node) {
        // Text nodes count like elements here. With a limit of 32, a node at depth 33 ends the
        // walk.
        if (depth > maxDatDepth) {
            deepest = node;
            return false;
        }
        if (node.first_child()) {
            node = node.first_child();
            ++depth;
            continue;
        }
        // At the end of a row of siblings the walk climbs until an ancestor has a next one.
        // Reaching root on the way means that the whole tree has been seen. The depth drops with
        // each step up, so it stays that of node.
        while (!node.next_sibling()) {
            node = node.parent();
            --depth;
            if (node == root) return true;
        }
        node = node.next_sibling();
    }
    return true;
}

}  // namespace

// Works in two stages: the document as a whole is checked first (size, XML, entities, depth, root
// element), then its roms are turned into rows. A failure in either stage returns at once, and the
// rows gathered so far go with the local DatFile.
Outcome<DatFile> parseDatFile(std::string_view path, std::string_view text) {
    using Result = Outcome<DatFile>;
    const auto failure = [&](std::ptrdiff_t offset, const std::string& what) {
        return Result::failure(place(path, text, offset) + ": " + what);
    };
    // Tested here as well as in readDatFile, because this function can be handed a text directly.
    // The shift turns bytes into MB: 64 << 20 reads as 64.
    if (text.size() > maxDatFileSize) {
        return failure(-1, "larger than " + std::to_string(maxDatFileSize >> 20) +
                               " MB, which no DAT file is");
    }
    // The document holds its own copy of the text and is gone when this function returns. What a
    // row keeps must therefore be copied out of it, which keep does below.
    pugi::xml_document document;
    // The document type is kept so that its declarations can be looked at; entities other than
    // XML's own are never expanded (the parser does not), and a document that declares any is
    // refused rather than read with its references left as they stand.
    const pugi::xml_parse_result parsed =
        document.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_doctype,
                             pugi::encoding_utf8);
    if (!parsed) {
        return failure(parsed.offset, std::string("not well-formed XML: ") + parsed.description());
    }
    // A document type stands beside the root element, not inside it, so the document's direct
    // children are enough to look through.
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_doctype && std::strstr(node.value(), "<!ENTITY") != nullptr) {
            return failure(node.offset_debug(),
                           "the document type declares entities, which a DAT file has no use "
                           "for; it is not read");
        }
    }
    pugi::xml_node deepest;
    if (!depthWithin(document, deepest)) {
        return failure(deepest.offset_debug(), "elements nested more than " +
                                                   std::to_string(maxDatDepth) +
                                                   " deep, which no DAT file has");
    }
    const pugi::xml_node root = document.document_element();
    if (std::strcmp(root.name(), "datafile") != 0) {
        return failure(root.offset_debug(), std::string("the document is a \"") + root.name() +
                                                "\", not a \"datafile\"");
    }

    DatFile dat;
    // A missing header needs no test of its own: pugixml answers with an empty node, whose child
    // value is an empty string, and the file's name is taken instead.
    const std::string_view headerName = root.child("header").child_value("name");
    dat.name_ = !headerName.empty()
                    ? std::string(headerName)
                    : platform::nameOf(std::string(path));
    // Stores a text in the DatFile and returns a view of the stored copy. A short string may hold
    // its characters inside the string object itself, so the view depends on the deque leaving its
    // elements in place.
    const auto keep = [&dat](std::string text) -> std::string_view {
        return dat.texts_.emplace_back(std::move(text));
    };
    // One copy serves all the rows. They cannot view name_ itself, since moving the DatFile may
    // move the characters of a short name.
    const std::string_view list = keep(dat.name_);
    for (pugi::xml_node game = root.first_child(); game; game = game.next_sibling()) {
        if (std::strcmp(game.name(), "game") != 0 && std::strcmp(game.name(), "machine") != 0) {
            continue;
        }
        for (pugi::xml_node rom = game.child("rom"); rom; rom = rom.next_sibling("rom")) {
            // An attribute that is not there reads as an empty string, so the checks below treat
            // missing and empty alike.
            const std::string name = rom.attribute("name").value();
            const std::string label = "rom \"" + name + "\"";
            const std::string_view status = rom.attribute("status").value();
            // Comes before the size and the hashes are looked at, so a malformed value in a
            // "nodump" rom does not get the file refused.
            if (status == "nodump") {
                ++dat.noDumps_;
                continue;
            }
            KnownDump dump;
            dump.list = list;
            dump.description = keep(name);
            if (status == "baddump") {
                dump.status = DumpStatus::BadDump;
            } else if (status == "verified") {
                dump.status = DumpStatus::Verified;
            } else if (status.empty() || status == "good") {
                dump.status = DumpStatus::Listed;
            } else {
                return failure(rom.offset_debug(),
                               label + ": the status \"" + std::string(status) +
                                   "\" is none of good, baddump, nodump and verified");
            }
            const std::string_view size = rom.attribute("size").value();
            if (!size.empty()) {
                // Twelve digits at most stay far below the limit of 64 bits, so stoull cannot
                // overflow. The digits are checked one by one because stoull would also take
                // leading blanks, a sign, or a number with other text after it.
                if (size.size() > 12 || !std::all_of(size.begin(), size.end(), [](char c) {
                        return c >= '0' && c <= '9';
                    })) {
                    return failure(rom.offset_debug(), label + ": the size \"" +
                                                           std::string(size) +
                                                           "\" is no number of bytes");
                }
                dump.size = std::stoull(std::string(size));
            }
            // Ties an attribute to its exact number of digits and to the view that receives the
            // text, so that one loop checks the three hashes alike.
            struct Hash {
                const char* attribute;
                std::size_t digits;
                std::string_view* field;
            };
            // The MD5 has no place in the row: it ends in this local view. It is still checked, so
            // a malformed one gets the file refused.
            std::string_view md5;
            const Hash hashes[] = {{"crc", 8, &dump.crc32}, {"md5", 32, &md5},
                                   {"sha1", 40, &dump.sha1}};
            for (const Hash& hash : hashes) {
                const std::string_view value = rom.attribute(hash.attribute).value();
                // A hash that is not given is no error; its view in the row stays as it was.
                if (value.empty()) continue;
                // A crc of "00AB12CD" is kept as "00ab12cd"; without its leading zeros it has 6
                // digits and is refused.
                if (value.size() != hash.digits || !isHexDigits(value)) {
                    return failure(rom.offset_debug(),
                                   label + ": the " + hash.attribute + " \"" + std::string(value) +
                                       "\" is not " + std::to_string(hash.digits) +
                                       " hexadecimal digits");
                }
                *hash.field = keep(lowerCase(value));
            }
            // A rom known by neither CRC32 nor SHA-1 names no content a lookup can find.
            if (dump.crc32.empty() && dump.sha1.empty()) continue;
            dat.dumps_.push_back(dump);
        }
    }
    return dat;
}

Outcome<DatFile> readDatFile(const std::string& path) {
    const WholeFile read = readWholeFile(path, {.maxSize = maxDatFileSize});
    if (read.succeeded()) {
        const ImageBytes& bytes = *read.bytes;
        // The view points into the bytes that read holds, which live until this function returns.
        // The rows have copies of their own by then.
        return parseDatFile(
            path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    // Filled in only in the CannotOpen case, where it tells a regular file that will not open from
    // a path with no such file.
    platform::FileStatus status;
    switch (read.failure) {
        case FileReadFailure::WrongSize:
            return Outcome<DatFile>::failure(path + ": larger than " +
                                             std::to_string(maxDatFileSize >> 20) +
                                             " MB, which no DAT file is");
        case FileReadFailure::CannotOpen:
            // A file that is there but cannot be opened (no rights) cannot be read; where there
            // is none, there is no DAT file.
            if (platform::pathStatus(path, platform::Links::Followed, status) &&
                status.kind == platform::FileKind::Regular) {
                break;
            }
            [[fallthrough]];
        case FileReadFailure::Folder:
        case FileReadFailure::NotAFile:
            return Outcome<DatFile>::failure(path + ": no DAT file can be read there");
        case FileReadFailure::CannotExamine:
        case FileReadFailure::OutOfMemory:
        case FileReadFailure::ReadError:
            break;
    }
    return Outcome<DatFile>::failure(path + ": cannot be read");
}

}  // namespace vindle
