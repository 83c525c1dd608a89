// SPDX-License-Identifier: MIT
#include "forms/kickstart_disk.h"

#include <algorithm>

namespace vindle {

bool isKickstartDisk(Bytes file) {
    return file.size() == kickstartDiskSize &&
           std::equal(kickstartDiskMark.begin(), kickstartDiskMark.end(), file.begin());
}

std::optional<Bytes> kickstartDiskImage(Bytes file) {
    if (!isKickstartDisk(file)) return std::nullopt;
    return file.subspan(kickstartDiskImageOffset, kickstartDiskImageSize);
}

std::optional<ImageBytes> makeKickstartDisk(Bytes image) {
    if (image.size() != kickstartDiskImageSize) return std::nullopt;
    ImageBytes disk(kickstartDiskSize);
    std::copy(kickstartDiskMark.begin(), kickstartDiskMark.end(), disk.begin());
    std::copy(image.begin(), image.end(),
              disk.begin() + static_cast<std::ptrdiff_t>(kickstartDiskImageOffset));
    return disk;
}

}  // namespace vindle
