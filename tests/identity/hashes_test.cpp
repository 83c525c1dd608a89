// SPDX-License-Identifier: MIT
#include "identity/hashes.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace vindle {
namespace {

Bytes bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Published test vectors: RFC 1321 for MD5, FIPS 180 / RFC 3174 for SHA-1, and the check value
// of CRC-32 (ISO-HDLC), the CRC of "123456789".
TEST(Hashes, KnownAnswers) {
    struct Case {
        std::string_view input;
        const char* crc32;
        const char* md5;
        const char* sha1;
    };
    const Case cases[] = {
        {"", "00000000", "d41d8cd98f00b204e9800998ecf8427e",
         "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "352441c2", "900150983cd24fb0d6963f7d28e17f72",
         "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"123456789", "cbf43926", "25f9e794323b453885f5181f1b624d0b",
         "f7c3bc1d808e04732adf679965ccc34ca7ae3441"},
        {"message digest", "20159d7f", "f96b697d7cb7938d525a2f31aaf161d0",
         "c12252ceda8be8994d5fa0290a47231c1d16aae3"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "171a3f5f",
         "8215ef0796a20bcaaae116d3876c664a", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input));
        const FileHashes hashes = hashesOf(bytesOf(c.input));
        EXPECT_EQ(hashes.crc32, c.crc32);
        EXPECT_EQ(hashes.md5, c.md5);
        EXPECT_EQ(hashes.sha1, c.sha1);
        EXPECT_EQ(crc32Hex(bytesOf(c.input)), c.crc32);
        EXPECT_EQ(crc32Of(bytesOf(c.input)), std::stoul(c.crc32, nullptr, 16));
        EXPECT_EQ(md5Hex(bytesOf(c.input)), c.md5);
        EXPECT_EQ(sha1Hex(bytesOf(c.input)), c.sha1);
    }
}

TEST(Hashes, AMillionLetters) {
    const std::vector<std::uint8_t> million(1000000, 'a');
    EXPECT_EQ(sha1Hex(million), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    EXPECT_EQ(md5Hex(million), "7707d6ae4e027c70eea2a935c2296f21");
    EXPECT_EQ(crc32Hex(million), "dc25bfbc");
}

// A file's CRC32 is had on the way from that of its first part: every split of the bytes gives the
// CRC32 of the whole, whichever library computes it.
TEST(Hashes, Crc32ContinuesFromTheBytesBefore) {
    const std::string_view text = "The quick brown fox jumps over the lazy dog";
    const std::uint32_t whole = crc32Of(bytesOf(text));
    EXPECT_EQ(crc32Hex(whole), "414fa339");
    for (std::size_t split : {std::size_t{0}, std::size_t{1}, std::size_t{20}, text.size()}) {
        SCOPED_TRACE(split);
        const std::uint32_t first = crc32Of(bytesOf(text.substr(0, split)));
        EXPECT_EQ(crc32Of(bytesOf(text.substr(split)), first), whole);
    }
}

}  // namespace
}  // namespace vindle
