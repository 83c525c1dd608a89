// SPDX-License-Identifier: MIT
#include "base/input_stream.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace vindle {
namespace {

// What a pipe gives when its writer sends bytes in pieces of piece bytes and then closes it.
StreamBytes readPipe(const std::string& bytes, std::size_t limit, std::size_t piece = 4096) {
    // A reader that stops early leaves the writer a pipe without reader.
    std::signal(SIGPIPE, SIG_IGN);
    int ends[2];
    if (::pipe(ends) != 0) throw std::runtime_error("no pipe");
    // The writer needs its own thread: a pipe holds only a limited number of bytes, so writing
    // 0x80000 of them before any are read would block for good.
    std::thread writer([&] {
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            const std::string part = bytes.substr(at, piece);
            // With SIGPIPE ignored, writing to a pipe whose reader has gone returns an error, and
            // that ends the loop.
            if (::write(ends[1], part.data(), part.size()) < 0) break;
        }
        ::close(ends[1]);
    });
    StreamBytes read = readWholeStream(ends[0], limit);
    ::close(ends[0]);
    // The read end is closed before the join. After a read that stopped at the limit, the writer
    // may be blocked on a full pipe, and only that close wakes it.
    writer.join();
    return read;
}

TEST(InputStream, ReadsAPipeToItsEndWithinTheLimit) {
    struct Case {
        std::string what;
        std::size_t size;
        std::size_t limit;
        StreamBytes::Result result;
    };
    const Case cases[] = {
        {"an image", 0x80000, 0x40000B, StreamBytes::Result::Whole},
        {"exactly the limit", 0x1000, 0x1000, StreamBytes::Result::Whole},
        {"one byte over the limit", 0x1001, 0x1000, StreamBytes::Result::TooLong},
        {"far over the limit", 0x500000, 0x40000B, StreamBytes::Result::TooLong},
        {"nothing", 0, 0x40000B, StreamBytes::Result::Whole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes(c.size, '\0');
        // k * 7 alone repeats every 256 bytes. The slow term k / 251 shifts it, so index 0 gives 0
        // but index 256 gives 1, and a lost or swapped piece shows.
        for (std::size_t k = 0; k < bytes.size(); ++k)
            bytes[k] = static_cast<char>(k * 7 + k / 251);
        // In pieces of 3000, the case of 0x1000 bytes is written as 3000 and then 1096, so one
        // read may not return it all.
        const StreamBytes read = readPipe(bytes, c.limit, 3000);
        EXPECT_EQ(read.result, c.result);
        if (c.result == StreamBytes::Result::Whole) {
            // Comparing inside EXPECT_TRUE keeps a failure from printing both strings, here up to
            // half a megabyte each.
            EXPECT_TRUE(std::string(read.bytes.begin(), read.bytes.end()) == bytes);
        } else {
            EXPECT_TRUE(read.bytes.empty());
        }
    }
}

TEST(InputStream, AFailedReadSaysWhy) {
    // No open descriptor has the number -1, so the first read fails with EBADF.
    const StreamBytes read = readWholeStream(-1, 100);
    EXPECT_EQ(read.result, StreamBytes::Result::Failed);
    EXPECT_EQ(read.error, EBADF);
}

}  // namespace
}  // namespace vindle
