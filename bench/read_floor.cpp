// SPDX-License-Identifier: MIT
// The floor of checking a collection: for each file named, open it, fstat it, read it whole into
// one buffer kept from file to file, and sum the words the ROM checksum covers (the whole file,
// the upper half of a 1 MB one) with the best summing kernel; nothing else. vindle-check -r -q
// over the same files does all of this and more, so its time over this program's is what the
// rest of its work costs.
//
//   vindle_read_floor [-p N] FILE...
//
// -p N: N processes side by side, the k-th reading files k, k + N, k + 2N, ... (as the pool of
// vindle-check hands them out), each with its own buffer; the floor of checking on N threads.
// Prints the sum of all sums, so that no work can be left out.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "bench/read_whole.h"
#include "bench/sum_words.h"

namespace {

// The sum over files first, first + step, ...; exits with 1 on a file that cannot be read.
std::uint32_t sumFiles(char** files, int count, int first, int step) {
    // One block for every file, at a cache line's start (the kernel copies into a block 16 bytes
    // past one, where malloc puts large blocks, several times slower).
    constexpr std::size_t largest = 0x100000;
    const std::unique_ptr<std::uint8_t[]> block(new (std::align_val_t{64}) std::uint8_t[largest]);
    std::uint32_t total = 0;
    for (int k = first; k < count; k += step) {
        const int file = ::open(files[k], O_RDONLY | O_CLOEXEC);
        struct stat status;
        if (file < 0 || ::fstat(file, &status) != 0) {
            std::fprintf(stderr, "vindle_read_floor: cannot open %s\n", files[k]);
            std::exit(1);
        }
        const auto size = static_cast<std::size_t>(status.st_size);
        if (size > largest) {
            std::fprintf(stderr, "vindle_read_floor: %s is larger than 1 MB\n", files[k]);
            std::exit(1);
        }
        if (!vindle::bench::readWhole(file, block.get(), size)) {
            std::fprintf(stderr, "vindle_read_floor: cannot read %s\n", files[k]);
            std::exit(1);
        }
        ::close(file);
        const std::size_t from = size == 0x100000 ? size / 2 : 0;
        total += vindle::bench::sumWords<2>(block.get() + from, (size - from) / 4);
    }
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    int processes = 1;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "-p") == 0) {
        processes = std::atoi(argv[2]);
        first = 3;
    }
    if (processes < 1 || first >= argc) {
        std::fprintf(stderr, "usage: vindle_read_floor [-p N] FILE...\n");
        return 2;
    }
    char** files = argv + first;
    const int count = argc - first;
    if (processes == 1) {
        std::printf("%08x\n", sumFiles(files, count, 0, 1));
        return 0;
    }
    std::vector<pid_t> children;
    for (int k = 0; k < processes; ++k) {
        const pid_t child = ::fork();
        if (child < 0) {
            std::perror("vindle_read_floor: fork");
            return 1;
        }
        if (child == 0) {
            std::printf("%08x\n", sumFiles(files, count, k, processes));
            std::fflush(stdout);
            ::_exit(0);
        }
        children.push_back(child);
    }
    int failed = 0;
    for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failed = 1;
    }
    return failed;
}
