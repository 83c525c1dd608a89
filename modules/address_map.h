// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace vindle {

// The Amiga addresses of one ROM: the ROM whose first byte lies at image offset romOffset, of
// size bytes, mapped at base. The exact scan and the boot scan both read a tag's pointers
// through it.
class AddressMap {
public:
    constexpr AddressMap(std::uint32_t romOffset, std::uint32_t size, std::uint32_t base)
        : romOffset_(romOffset), size_(size), base_(base) {}

    // base up to the ROM's last byte.
    constexpr bool contains(std::uint32_t address) const {
        return base_ <= address && std::uint64_t{address} < std::uint64_t{base_} + size_;
    }
    // Inside, or the address just past the ROM's last byte, where the last module may end.
    constexpr bool containsOrEnd(std::uint32_t address) const {
        return base_ <= address && std::uint64_t{address} <= std::uint64_t{base_} + size_;
    }
    // Inside, the ROM's first byte left out: the exact analysis takes an address there for no
    // module's, as the ROM's first bytes are its header.
    constexpr bool containsPastFirstByte(std::uint32_t address) const {
        return base_ < address && std::uint64_t{address} < std::uint64_t{base_} + size_;
    }

    // Only for addresses inside (or at the end): always an offset within the image.
    constexpr std::uint32_t offsetOf(std::uint32_t address) const {
        return romOffset_ + (address - base_);
    }
    constexpr std::uint32_t addressOf(std::size_t offset) const {
        return static_cast<std::uint32_t>(base_ + (offset - romOffset_));
    }

    constexpr std::uint32_t romOffset() const { return romOffset_; }
    constexpr std::uint32_t size() const { return size_; }
    constexpr std::uint32_t base() const { return base_; }

private:
    std::uint32_t romOffset_;
    std::uint32_t size_;
    std::uint32_t base_;
};

}  // namespace vindle
