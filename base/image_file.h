// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/outcome.h"
#include "base/platform/files.h"

namespace vindle {

inline constexpr std::uint32_t imageSize256K = 0x40000;
inline constexpr std::uint32_t imageSize512K = 0x80000;
inline constexpr std::uint32_t imageSize1M = 0x100000;
// The three, smallest first.
inline constexpr std::array<std::uint32_t, 3> imageSizes{imageSize256K, imageSize512K, imageSize1M};
// The halves of each, smallest first: the files of an image split in two, one for each of two ROM
// chips (128 KB, 256 KB, 512 KB).
inline constexpr std::array<std::uint32_t, 3> halfImageSizes{imageSize256K / 2, imageSize512K / 2,
                                                             imageSize1M / 2};

constexpr bool isImageSize(std::uint64_t size) {
    return std::ranges::find(imageSizes, size) != imageSizes.end();
}

// Blocks for images: they start at a cache line, and a thread that checks one file after another
// keeps the blocks it lets go for the next images, so that a run allocates (and the system maps,
// fills with zero pages and unmaps) no block of an image's size per file. The kernel copies a file
// into a block at a line's start several times faster than into one 16 bytes past it, where large
// blocks from malloc start. Every block of 256 KB to 1 MB is made 1 MB long, so that one kept
// block serves an image of any size; only the pages an image uses are ever touched. A thread keeps
// blocks only once it has asked to (keepImageBlocks); the others let every block go at once.
void* allocateImageBlock(std::size_t bytes);
void releaseImageBlock(void* block, std::size_t bytes) noexcept;
// From now on this thread keeps up to two blocks it lets go, until it ends.
void keepImageBlocks();

// Leaves a byte that a container makes room for as it is (and builds any other element as
// std::allocator does), for a block that a read fills whole; its blocks are image blocks.
template <class T>
struct UnfilledAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnfilledAllocator<U>;
    };
    UnfilledAllocator() = default;
    template <class U>
    UnfilledAllocator(const UnfilledAllocator<U>&) noexcept {
    }  // NOLINT(google-explicit-constructor)

    T* allocate(std::size_t count) {
        if (count > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(allocateImageBlock(count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t count) noexcept {
        releaseImageBlock(block, count * sizeof(T));
    }

    template <class U>
    void construct(U* place) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(place)) U;
    }
    template <class U, class... Args>
    void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

// A container with an allocator of its own copies its elements one at a time; the optimiser turns
// that back into one block move, but not once the sanitizers check every store, and then each copy
// of an image is a loop over its bytes. Sanitized builds (the suite under the sanitizers, the fuzz
// targets) therefore take the standard allocator and keep whole-block copies; their new bytes are
// always filled with zero.
#if defined(__SANITIZE_ADDRESS__)
#define VINDLE_IMAGE_BYTES_FILLED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VINDLE_IMAGE_BYTES_FILLED 1
#endif
#endif
#if VINDLE_IMAGE_BYTES_FILLED
template <class T>
using ImageAllocator = std::allocator<T>;
#else
template <class T>
using ImageAllocator = UnfilledAllocator<T>;
#endif

// The bytes of an image, in one block: a std::vector<std::uint8_t> in all but one way. Sized by
// resizeForOverwrite, its new bytes are not filled first, so that reading a file costs the read
// alone; every other way of sizing it fills the new bytes with zero, as a vector does. Made from
// a std::vector<std::uint8_t> by copy, and equal to one with the same bytes.
class ImageBytes : public std::vector<std::uint8_t, ImageAllocator<std::uint8_t>> {
    using Base = std::vector<std::uint8_t, ImageAllocator<std::uint8_t>>;

public:
    using Base::Base;
    ImageBytes() = default;
    explicit ImageBytes(size_type count) : Base(count, std::uint8_t{0}) {}
    ImageBytes(const std::vector<std::uint8_t>& bytes)  // NOLINT(google-explicit-constructor)
        : Base(bytes.begin(), bytes.end()) {}

    void resize(size_type count) { Base::resize(count, std::uint8_t{0}); }
    void resize(size_type count, std::uint8_t value) { Base::resize(count, value); }
    // The new bytes are left as they are: for a read that fills every one of them.
    void resizeForOverwrite(size_type count) { Base::resize(count); }

    friend bool operator==(const ImageBytes& image, const std::vector<std::uint8_t>& bytes) {
        return std::equal(image.begin(), image.end(), bytes.begin(), bytes.end());
    }
};

// Opens, sizes and reads a whole image file into one block; the file is closed before this
// returns. Fails with the texts of the open, size, allocation and read stages.
Outcome<ImageBytes> readImageFile(const std::string& path);

// A file to read: its path, and where a walk of its folder holds that folder open, the folder and
// the file's name in it, so that the name is looked up in that folder alone rather than again
// from the start of the path.
struct FileAt {
    static constexpr platform::NativeFile noFolder = platform::noFile;
    const char* path = nullptr;  // the whole path; the file itself when no folder is held
    platform::NativeFile folder = noFolder;  // the held folder, as the platform layer opened it
    const char* name = nullptr;  // the file's name in the held folder
};

// The same for a file that may lie in a held folder.
Outcome<ImageBytes> readImageFile(const FileAt& file);

// A file opened to be read (platform::openToRead, openToReadIn), with what the open file says it
// is (platform::fileStatus); closed when let go. A check that opens a file to learn its size reads
// it from here, so that its name is looked up once.
class OpenedFile {
public:
    OpenedFile() = default;
    OpenedFile(platform::NativeFile file, const platform::FileStatus& status)
        : file_(file), status_(status) {}
    OpenedFile(OpenedFile&& other) noexcept
        : file_(std::exchange(other.file_, platform::noFile)), status_(other.status_) {}
    OpenedFile& operator=(OpenedFile&& other) noexcept {
        std::swap(file_, other.file_);
        std::swap(status_, other.status_);
        return *this;
    }
    ~OpenedFile() {
        if (file_ != platform::noFile) platform::closeFile(file_);
    }
    bool isOpen() const { return file_ != platform::noFile; }
    platform::NativeFile get() const { return file_; }
    const platform::FileStatus& status() const { return status_; }

private:
    platform::NativeFile file_ = platform::noFile;
    platform::FileStatus status_;
};

// The same for a file opened already, read from where it stands (its start, for a file just
// opened); it is closed before this returns.
Outcome<ImageBytes> readImageFile(OpenedFile file);

// The size, allocation and read stages over a stream already opened, whose length was found to be
// fileSize. A stream that delivers fewer bytes fails with the read text.
Outcome<ImageBytes> readImageStream(std::istream& stream, std::uint64_t fileSize);

}  // namespace vindle
