// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "base/byte_order.h"
#include "base/image_file.h"

namespace vindle {

// The first Amiga model loaded its Kickstart from a floppy disk at power-on. Such a disk, kept as a
// disk file of 880 KB, starts with the letters "KICK" in its boot block; the 256 KB image follows
// the first 512 bytes, and the rest of the disk is not part of it.
inline constexpr std::string_view kickstartDiskMark = "KICK";
inline constexpr std::size_t kickstartDiskSize = 901120;  // 80 cylinders, 2 heads, 11 sectors of 512
inline constexpr std::size_t kickstartDiskImageOffset = 512;
inline constexpr std::size_t kickstartDiskImageSize = imageSize256K;

bool isKickstartDisk(Bytes file);

// The image on a Kickstart disk, where it lies in the file; nothing when the file is none.
std::optional<Bytes> kickstartDiskImage(Bytes file);

// A Kickstart disk holding the 256 KB image: the mark, the image at its place, and the rest of the
// disk empty. An image of another size gives nothing.
std::optional<ImageBytes> makeKickstartDisk(Bytes image);
// The same into a block the caller keeps (reused when it has the room), for callers that write or
// decode one file after another.
bool makeKickstartDiskInto(Bytes image, ImageBytes& disk);

}  // namespace vindle
