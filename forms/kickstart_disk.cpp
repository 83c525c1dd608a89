// SPDX-License-Identifier: MIT
#include "forms/kickstart_disk.h"

#include <algorithm>
#include <cstring>

namespace vindle {

// Recognises a Kickstart disk file by its exact size and its mark, finds the image in it, and
// builds such a disk around an image. The image found is a view into the file, so it lasts no
// longer than the file's bytes.
bool isKickstartDisk(Bytes file) {
    return file.size() == kickstartDiskSize &&
           std::equal(kickstartDiskMark.begin(), kickstartDiskMark.end(), file.begin());
}

std::optional<Bytes> kickstartDiskImage(Bytes file) {
    if (!isKickstartDisk(file)) return std::nullopt;
    return file.subspan(kickstartDiskImageOffset, kickstartDiskImageSize);
}

std::optional<ImageBytes> makeKickstartDisk(Bytes image) {
    ImageBytes disk;
    if (!makeKickstartDiskInto(image, disk)) return std::nullopt;
    return disk;
}

bool makeKickstartDiskInto(Bytes image, ImageBytes& disk) {
    // Refused before disk is touched, so a failed call leaves the caller's block unchanged.
    if (image.size() != kickstartDiskImageSize) return false;
    // The rest of the disk is empty, also in a block that held another disk.
    disk.resizeForOverwrite(kickstartDiskSize);
    std::memset(disk.data(), 0, kickstartDiskSize);
    std::memcpy(disk.data(), kickstartDiskMark.data(), kickstartDiskMark.size());
    std::memcpy(disk.data() + kickstartDiskImageOffset, image.data(), image.size());
    return true;
}

}  // namespace vindle
