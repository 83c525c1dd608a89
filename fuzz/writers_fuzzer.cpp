// SPDX-License-Identifier: MIT
// libFuzzer target: the writers of the forms and the checksum fix, on the image a recipe
// describes (fuzz/fuzz_image.h). One form per input, picked by the input's last byte, is written
// and decoded again, which must give the image back byte for byte; the first bytes of the input,
// at most 16, are the key of an encrypted file. An image whose sum the patches left as they made
// it (the patched images people fix) must sum right over the window the analysis judges once its
// stored checksum word is set again (fuzz/checksum_fix_check.h).
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz/checksum_fix_check.h"
#include "fuzz/form_writer.h"
#include "fuzz/fuzz_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vindle;
    const Bytes key(data, std::min<std::size_t>(size, 16));
    static ImageBytes image;
    fuzz::imageFromInput(data, size, image);
    fuzz::writeAndDecode(image, key, fuzz::formAt(size == 0 ? 0 : data[size - 1]));
    if (size > 3 && (data[3] & fuzz::flagLeaveChecksum) != 0) {
        fuzz::checkChecksumFix(image);
    }
    return 0;
}
