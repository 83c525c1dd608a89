// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "analysis/kickstart_layout.h"
#include "base/byte_order.h"
#include "base/outcome.h"
#include "modules/rom_text.h"

namespace vindle {

// One accepted resident module tag (RomTag) and the texts it points to. The texts are the image's
// bytes as they stand (ISO-8859-1 on the Amiga); nothing is converted here. A module holds no
// pointer: a table of them is copied as plain bytes.
struct ResidentModule {
    std::uint32_t startOffset =
        0;                        // image offset of the match word 0x4AFC; the module's first byte
    std::uint32_t endOffset = 0;  // image offset the continue scan address points at (exclusive)
    std::uint32_t address = 0;    // Amiga address of the tag
    std::uint8_t type = 0;
    std::int8_t priority = 0;
    RomText<32> name;
    RomText<69> idString;

    friend bool operator==(const ResidentModule&, const ResidentModule&) = default;
};

// Makes a table's new modules as a plain declaration does: their fields take their defaults and
// the texts' unused bytes are left as they are. The library's own would clear each module whole
// first (128 bytes, with a string store that costs more than the tag's checks).
template <class T>
struct TableAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = TableAllocator<U>;
    };
    TableAllocator() = default;
    template <class U>
    TableAllocator(const TableAllocator<U>&) noexcept {}  // NOLINT: as the library's converts

    template <class U>
    void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Arguments>
    void construct(U* at, Arguments&&... arguments) {
        ::new (static_cast<void*>(at)) U(std::forward<Arguments>(arguments)...);
    }
};

// The modules in the order found, which is ascending image offset.
using ModuleTable = std::vector<ResidentModule, TableAllocator<ResidentModule>>;

inline constexpr std::size_t maxModules = 45;          // 256 KB and 512 KB images
inline constexpr std::size_t maxModulesExtended = 70;  // 1 MB images

// The first occurrence of pattern that lies wholly inside window.
std::optional<std::size_t> findBytes(Bytes window, Bytes pattern);

struct ScanInput {
    Bytes image;  // the whole file
    bool isExtended = false;
    unsigned romIndex = 0;
    unsigned variantCode = 0;
    unsigned expectedModules = 0;
};

struct ScanResult {
    ModuleTable modules;
    // The window the checksum covers: the upper half of a 1 MB image whose tags went on past
    // 0x7FFFF (halfOffset 0x80000, size 0x80000), else the whole file.
    std::uint32_t halfOffset = 0;
    std::uint32_t size = 0;
};

using ScanOutcome = Outcome<ScanResult>;

ScanOutcome scanResidentModules(const ScanInput& input);

}  // namespace vindle
