// SPDX-License-Identifier: MIT
#include "base/image_file.h"

#include <array>
#include <cerrno>
#include <istream>
#include <new>
#include <utility>

#include "base/failure_texts.h"
#include "base/platform/files.h"
#include "base/platform/thread_values.h"
#include "base/whole_file.h"

namespace vindle {

namespace {

Outcome<ImageBytes> openFailure() {
    return Outcome<ImageBytes>::failure(cannotOpenForReadText(), FailureKind::CannotOpen,
                                        TextStart::SecondLine);
}

Outcome<ImageBytes> wrongSizeFailure() {
    return Outcome<ImageBytes>::failure(wrongSizeText, FailureKind::WrongSize,
                                        TextStart::SecondLine);
}

Outcome<ImageBytes> allocationFailure() {
    return Outcome<ImageBytes>::failure(outOfMemoryText, FailureKind::OutOfMemory,
                                        TextStart::SecondLine);
}

Outcome<ImageBytes> readFailure() {
    return Outcome<ImageBytes>::failure(readFailureText(), FailureKind::ReadError,
                                        TextStart::SecondLine);
}

constexpr std::align_val_t blockAlignment{64};
constexpr std::size_t keptBlockSize = imageSize1M;

bool keptSize(std::size_t bytes) {
    return bytes >= imageSize256K && bytes <= keptBlockSize;
}

// The blocks a thread keeps, on the heap: freed when the thread ends, after which the thread
// keeps none, and a block let go after that (by another object of the thread that ends after it)
// is freed at once.
struct KeptBlocks {
    std::array<void*, 2> blocks{};
};

void freeKeptBlocks(void* value) {
    KeptBlocks* kept = static_cast<KeptBlocks*>(value);
    for (void* block : kept->blocks)
        if (block != nullptr) ::operator delete(block, blockAlignment);
    delete kept;
}

const platform::ThreadValue& keptBlocksOfEachThread() {
    static const platform::ThreadValue value(freeKeptBlocks);
    return value;
}

// This thread's blocks; null until it keeps blocks.
KeptBlocks* keptBlocks() {
    return static_cast<KeptBlocks*>(keptBlocksOfEachThread().get());
}

}  // namespace

// Blocks smaller than any image (a test's bytes, a piece of one) are plain allocations.
void* allocateImageBlock(std::size_t bytes) {
    if (bytes < imageSize256K) return ::operator new(bytes);
    if (!keptSize(bytes)) return ::operator new(bytes, blockAlignment);
    if (KeptBlocks* kept = keptBlocks()) {
        for (void*& block : kept->blocks) {
            if (block != nullptr) return std::exchange(block, nullptr);
        }
    }
    return ::operator new(keptBlockSize, blockAlignment);
}

void releaseImageBlock(void* block, std::size_t bytes) noexcept {
    if (bytes < imageSize256K) {
        ::operator delete(block);
        return;
    }
    if (keptSize(bytes)) {
        if (KeptBlocks* kept = keptBlocks()) {
            for (void*& slot : kept->blocks) {
                if (slot == nullptr) {
                    slot = block;
                    return;
                }
            }
        }
    }
    ::operator delete(block, blockAlignment);
}

// Without memory for the list the thread keeps nothing, which only costs time.
void keepImageBlocks() {
    if (keptBlocks() != nullptr) return;
    KeptBlocks* kept = new (std::nothrow) KeptBlocks;
    if (kept != nullptr && !keptBlocksOfEachThread().set(kept)) delete kept;
}

Outcome<ImageBytes> readImageFile(const std::string& path) {
    return readImageFile(FileAt{.path = path.c_str()});
}

namespace {

// Block devices are read by their capacity; pipes, sockets and character devices have no size and
// fail the size test like an empty file.
constexpr FileLimits imageLimits{
    .maxSize = imageSize1M, .sizeFits = isImageSize, .blockDevices = true};

// The image a whole file's read gave, or the failure in the analysis's texts; path is where the
// file was to be opened (null for a file opened already, which cannot fail to open).
Outcome<ImageBytes> imageOf(WholeFile read, const char* path) {
    if (read.succeeded()) return std::move(*read.bytes);
    switch (read.failure) {
        case FileReadFailure::CannotOpen: {
            // A socket cannot be opened at all; like a pipe it is no file of any size. The type
            // is asked only to choose the text.
            platform::FileStatus status;
            if (read.systemError == ENXIO && path != nullptr &&
                platform::pathStatus(path, platform::Links::Followed, status) &&
                status.kind == platform::FileKind::Socket) {
                return wrongSizeFailure();
            }
            return openFailure();
        }
        case FileReadFailure::CannotExamine:
        case FileReadFailure::Folder:
            // A folder opens for reading here, but it is not a file to read.
            return openFailure();
        case FileReadFailure::NotAFile:
        case FileReadFailure::WrongSize:
            return wrongSizeFailure();
        case FileReadFailure::OutOfMemory:
            return allocationFailure();
        case FileReadFailure::ReadError:
            break;
    }
    return readFailure();
}

}  // namespace

Outcome<ImageBytes> readImageFile(const FileAt& file) {
    return imageOf(readWholeFile(file, imageLimits), file.path);
}

Outcome<ImageBytes> readImageFile(OpenedFile file) {
    return imageOf(readWholeFile(std::move(file), imageLimits), nullptr);
}

Outcome<ImageBytes> readImageStream(std::istream& stream, std::uint64_t fileSize) {
    if (!isImageSize(fileSize)) {
        return wrongSizeFailure();
    }
    ImageBytes bytes;
    try {
        bytes.resizeForOverwrite(static_cast<std::size_t>(fileSize));
    } catch (const std::bad_alloc&) {
        return allocationFailure();
    }
    stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (static_cast<std::uint64_t>(stream.gcount()) != fileSize) return readFailure();
    return bytes;
}

}  // namespace vindle
