// SPDX-License-Identifier: MIT
#include "forms/combined.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <string>
#include <utility>

#include "forms/byte_swap.h"

namespace vindle {

// Looks up chips by name, lays images out in equal slots and cuts such a file back into its slots.
// makeEpromFile goes through combineSlots to combineSlotsInto, where the checks and the copying
// are done; a refusal travels back as text through both.
std::optional<EpromChip> findEpromChip(std::string_view name) {
    for (const EpromChip& chip : epromChips) {
        const bool same = std::ranges::equal(name, chip.name, [](char a, char b) {
            // Only the given name is raised to capitals, so the names in epromChips must be
            // written in capitals to be found.
            return std::toupper(static_cast<unsigned char>(a)) == b;
        });
        if (same) return chip;
    }
    return std::nullopt;
}

Outcome<ImageBytes> combineSlots(std::span<const Bytes> images, std::size_t fileSize) {
    ImageBytes file;
    if (std::optional<std::string> refusal = combineSlotsInto(images, fileSize, file)) {
        return Outcome<ImageBytes>::failure(std::move(*refusal));
    }
    return file;
}

std::optional<std::string> combineSlotsInto(std::span<const Bytes> images, std::size_t fileSize,
                                            ImageBytes& file) {
    const std::size_t count = images.size();
    if (count == 0) return "no image to write";
    if (!std::has_single_bit(count)) {
        return std::to_string(count) + " images cannot share a chip: give 1, 2, 4 or 8";
    }
    if (fileSize % count != 0) {
        return "the file cannot be cut into " + std::to_string(count) + " equal slots";
    }
    const std::size_t slot = fileSize / count;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t size = images[k].size();
        // The test for 0 comes first: it keeps the remainder from dividing by zero and the copy
        // loop below from never advancing.
        if (size == 0 || size > slot || slot % size != 0) {
            return "image " + std::to_string(k + 1) + " (" + std::to_string(size / 1024) +
                   " KB) does not fit a slot of " + std::to_string(slot / 1024) + " KB";
        }
    }
    // Every check is behind this point, so a refused call leaves file as it was.
    file.resizeForOverwrite(fileSize);
    std::uint8_t* out = file.data();
    for (const Bytes image : images) {
        // Two images in 0x100000 bytes give slots of 0x80000; an image of 0x40000 is copied twice.
        for (std::size_t written = 0; written < slot; written += image.size()) {
            std::memcpy(out, image.data(), image.size());
            out += image.size();
        }
    }
    return std::nullopt;
}

Outcome<ImageBytes> makeEpromFile(std::span<const Bytes> images, const EpromChip& chip,
                                  bool byteSwapped) {
    Outcome<ImageBytes> file = combineSlots(images, chip.size);
    if (!file.succeeded() || !byteSwapped) return file;
    // The swap runs over the finished file, after the slots are filled.
    return byteSwap(file.value());
}

std::optional<std::span<const std::uint8_t>> slotOf(Bytes file, std::size_t count,
                                                    std::size_t index) {
    // A count of 0 is caught before it reaches the remainder.
    if (count == 0 || file.size() % count != 0 || index >= count) return std::nullopt;
    const std::size_t slot = file.size() / count;
    return file.subspan(index * slot, slot);
}

}  // namespace vindle
