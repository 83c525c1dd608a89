// SPDX-License-Identifier: MIT
#include "tests/support/archive_builder.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace vindle::testing {

namespace {

// Builds small archives in memory and returns them as byte strings. makeArchive is the way in: LhA
// goes to makeLha, and the other kinds go through a libarchive writer whose output reaches
// appendTo, which gathers it in a string. The writer is set up in a fixed order: format, filter,
// options, open, entries, close. Status codes pass through check, which turns failures into
// exceptions. A zip that mixes plain and encrypted members is made by recursion, one archive for
// each member, and joinZips then merges them.
struct WriterFree {
    void operator()(archive* writer) const { archive_write_free(writer); }
};

// libarchive's write callback: data is the string given to archive_write_open. The return value is
// the count of bytes taken, so the full length tells the writer that nothing is left over.
la_ssize_t appendTo(archive*, void* data, const void* buffer, size_t length) {
    static_cast<std::string*>(data)->append(static_cast<const char*>(buffer), length);
    return static_cast<la_ssize_t>(length);
}

// libarchive's codes fall as severity rises, so ARCHIVE_WARN itself and milder codes pass and just
// the worse ones throw. The exception copies the text, which belongs to the writer and is gone
// once the writer is freed during unwinding.
void check(archive* writer, int status) {
    if (status < ARCHIVE_WARN) {
        const char* text = archive_error_string(writer);
        throw std::runtime_error(text != nullptr ? text : "archive writer failed");
    }
}

void putLe16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void putLe32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

// CRC-16 as LhA keeps it beside each entry (polynomial 0x8005, reflected).
std::uint16_t lhaCrc(std::string_view bytes) {
    std::uint16_t crc = 0;
    for (char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        // 0xA001 is 0x8005 with its bits reversed, which is why the register shifts right and
        // tests its low bit. The single byte 0x01 gives 0xC0C1; empty input gives 0.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                                 : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

// Level 0 headers, method -lh0- (stored), then the end mark.
std::string makeLha(const std::vector<ArchiveMember>& members) {
    std::string out;
    for (const ArchiveMember& member : members) {
        // The header is gathered without its first two bytes, the size and the sum, because both
        // are computed over what follows them.
        std::string header = "-lh0-";
        // Packed size, then original size: equal because the data is stored as it is.
        putLe32(header, static_cast<std::uint32_t>(member.bytes.size()));
        putLe32(header, static_cast<std::uint32_t>(member.bytes.size()));
        putLe32(header, 0x5A210000);  // 1 January 2025, as MS-DOS keeps dates
        header += '\x20';             // attribute: an ordinary file
        header += '\x00';             // level 0
        // One byte holds the name's length, and another the header's size of 22 plus that length,
        // so a name may have at most 233 bytes.
        header += static_cast<char>(member.name.size());
        header += member.name;
        putLe16(header, lhaCrc(member.bytes));
        std::uint8_t sum = 0;
        for (char c : header)
            sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(c));
        out += static_cast<char>(header.size());
        out += static_cast<char>(sum);
        out += header;
        out += member.bytes;
    }
    // A zero where the next header's size would stand ends the archive.
    out += '\0';
    return out;
}

// Starts from the highest byte, so 78 56 34 12 reads as 0x12345678. The cast to an unsigned byte
// keeps a char above 0x7F from spreading its sign into the upper bits.
std::uint32_t le32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int k = 3; k >= 0; --k)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(k)]);
    return value;
}

std::uint16_t le16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                      (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
}

// Zip archives laid one after the other as one: their entries, then their central directories
// with each entry's offset moved by what comes before it, then one end record.
std::string joinZips(const std::vector<std::string>& zips) {
    constexpr std::size_t endRecordSize = 22;
    std::string entries;
    std::string directory;
    std::uint16_t count = 0;
    for (const std::string& zip : zips) {
        // Counts back from the end, so each zip must finish with an end record that has no comment
        // and no padding after it.
        const std::size_t end = zip.size() - endRecordSize;
        const std::uint32_t directorySize = le32(zip, end + 12);
        const std::uint32_t directoryOffset = le32(zip, end + 16);
        // Taken before this zip's entries are added: if the earlier ones fill 100 bytes, an entry
        // at offset 0 moves to 100.
        const std::uint32_t shift = static_cast<std::uint32_t>(entries.size());
        std::string part = zip.substr(directoryOffset, directorySize);
        // A directory record is 46 fixed bytes, then name, extra field and comment, whose lengths
        // stand at 28, 30 and 32. The offset at 42 is replaced by the same number of bytes, so the
        // records keep their places.
        for (std::size_t at = 0; at + 46 <= part.size();) {
            std::string offset;
            putLe32(offset, le32(part, at + 42) + shift);
            part.replace(at + 42, 4, offset);
            at += 46 + le16(part, at + 28) + le16(part, at + 30) + le16(part, at + 32);
            ++count;
        }
        entries += zip.substr(0, directoryOffset);
        directory += part;
    }
    std::string end = "PK\x05\x06";
    putLe16(end, 0);
    putLe16(end, 0);
    putLe16(end, count);
    putLe16(end, count);
    putLe32(end, static_cast<std::uint32_t>(directory.size()));
    // The directory follows the entries directly, so its offset is their total size.
    putLe32(end, static_cast<std::uint32_t>(entries.size()));
    putLe16(end, 0);
    return entries + directory + end;
}

}  // namespace

std::string asString(Bytes bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::string makeArchive(ArchiveKind kind, const std::vector<ArchiveMember>& members) {
    if (kind == ArchiveKind::Lha) return makeLha(members);
    std::unique_ptr<archive, WriterFree> owner(archive_write_new());
    archive* writer = owner.get();
    switch (kind) {
        case ArchiveKind::Zip:
            check(writer, archive_write_set_format_zip(writer));
            break;
        case ArchiveKind::SevenZip:
            check(writer, archive_write_set_format_7zip(writer));
            break;
        case ArchiveKind::Gzip:
        case ArchiveKind::Xz:
            // The raw format adds no header or name of its own, so the output is just the
            // compressed stream.
            check(writer, archive_write_set_format_raw(writer));
            break;
        default:
            // The tar kinds share this container and differ only in the filter chosen below.
            check(writer, archive_write_set_format_pax_restricted(writer));
            break;
    }
    switch (kind) {
        case ArchiveKind::TarGzip:
        case ArchiveKind::Gzip:
            check(writer, archive_write_add_filter_gzip(writer));
            break;
        case ArchiveKind::TarBzip2:
            check(writer, archive_write_add_filter_bzip2(writer));
            break;
        case ArchiveKind::TarXz:
        case ArchiveKind::Xz:
            check(writer, archive_write_add_filter_xz(writer));
            break;
        case ArchiveKind::TarZstd:
            check(writer, archive_write_add_filter_zstd(writer));
            break;
        default:
            break;
    }
    // True only for a sole member, which is what ends the recursion below: a call with one member,
    // encrypted or not, never splits again.
    const bool encrypted = members.size() == 1 && members[0].encrypted;
    if (kind == ArchiveKind::Zip && !encrypted &&
        std::any_of(members.begin(), members.end(),
                    [](const ArchiveMember& member) { return member.encrypted; })) {
        // The writer encrypts all entries of an archive or none: each is written alone, then
        // the archives are joined.
        std::vector<std::string> parts;
        for (const ArchiveMember& member : members)
            parts.push_back(makeArchive(kind, {member}));
        return joinZips(parts);
    }
    if (encrypted) {
        // Options go to a format that is already chosen, and must be set before the archive is
        // opened.
        check(writer, archive_write_set_options(writer, "zip:encryption=zipcrypt"));
        check(writer, archive_write_set_passphrase(writer, "secret"));
    }
    std::string out;
    // Without this the last block is padded to the full block size. joinZips relies on the end
    // record being the last 22 bytes.
    check(writer, archive_write_set_bytes_in_last_block(writer, 1));
    check(writer, archive_write_open(writer, &out, nullptr, appendTo, nullptr));
    for (const ArchiveMember& member : members) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                            archive_entry_free);
        archive_entry_set_pathname(entry.get(), member.name.c_str());
        // The raw format accepts regular files only.
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        // Must be known before the header is written, since tar stores the size ahead of the data.
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(member.bytes.size()));
        // 1 January 2025 UTC, the same day as in makeLha, and not the clock's time.
        archive_entry_set_mtime(entry.get(), 1735689600, 0);
        check(writer, archive_write_header(writer, entry.get()));
        if (!member.bytes.empty()) {
            const la_ssize_t written =
                archive_write_data(writer, member.bytes.data(), member.bytes.size());
            // archive_write_data returns a byte count or a negative status, so only a negative
            // result is passed on as a status.
            if (written < 0) check(writer, static_cast<int>(written));
        }
        // The raw format takes a single entry; a second header would be an error.
        if (kind == ArchiveKind::Gzip || kind == ArchiveKind::Xz) break;
    }
    // Closing flushes the filter and writes what comes last, such as the zip directory, so out is
    // complete only after it.
    check(writer, archive_write_close(writer));
    return out;
}

std::string_view archiveEnding(ArchiveKind kind) {
    switch (kind) {
        case ArchiveKind::Zip:
            return ".zip";
        case ArchiveKind::SevenZip:
            return ".7z";
        case ArchiveKind::Lha:
            return ".lha";
        case ArchiveKind::Tar:
            return ".tar";
        case ArchiveKind::TarGzip:
            return ".tar.gz";
        case ArchiveKind::TarBzip2:
            return ".tar.bz2";
        case ArchiveKind::TarXz:
            return ".tar.xz";
        case ArchiveKind::TarZstd:
            return ".tar.zst";
        case ArchiveKind::Gzip:
            return ".rom.gz";
        case ArchiveKind::Xz:
            return ".rom.xz";
    }
    // Reached only by a value outside the enum. With no default case, compilers can warn when a
    // new kind is not handled.
    return {};
}

// These names are not the endings without their dot: Gzip is "gzip" here but ".rom.gz" above.
std::string_view archiveKindName(ArchiveKind kind) {
    switch (kind) {
        case ArchiveKind::Zip:
            return "zip";
        case ArchiveKind::SevenZip:
            return "7z";
        case ArchiveKind::Lha:
            return "LhA";
        case ArchiveKind::Tar:
            return "tar";
        case ArchiveKind::TarGzip:
            return "tar.gz";
        case ArchiveKind::TarBzip2:
            return "tar.bz2";
        case ArchiveKind::TarXz:
            return "tar.xz";
        case ArchiveKind::TarZstd:
            return "tar.zst";
        case ArchiveKind::Gzip:
            return "gzip";
        case ArchiveKind::Xz:
            return "xz";
    }
    return {};
}

}  // namespace vindle::testing
