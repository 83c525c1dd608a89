// SPDX-License-Identifier: MIT
// libFuzzer target: the recognition of other forms. Each input is recognised as it stands, and
// then, by its last byte, either laid out as a file of a size the forms take (a last byte of 0x80
// or more: 128 KB to 1 MB by the input's length, with room for the encrypted header when the input
// starts with it), or as the image its recipe describes (fuzz/fuzz_image.h) written in the form
// the last byte picks. The first bytes of the input, at most 16, are the key of encrypted files.
// What a recognition claims must hold together; an accepted image written byte-swapped, encrypted
// or on a Kickstart disk must be found again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "forms/encrypted.h"
#include "forms/kickstart_disk.h"
#include "fuzz/form_writer.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_image.h"

namespace {

using namespace vindle;

RecognisedForm recognised(Bytes file, Bytes key) {
    RecognisedForm form = recogniseForm(file, FormContext{key});
    fuzz::checkRecognised(file, form);
    return form;
}

// The block sizes of the layouts: 128 KB, 256 KB, 512 KB and 1 MB; a Kickstart disk's size for an
// input that starts with its mark.
std::size_t rawFormSize(const std::uint8_t* data, std::size_t size) {
    if (size >= kickstartDiskMark.size() &&
        std::memcmp(data, kickstartDiskMark.data(), kickstartDiskMark.size()) == 0)
        return kickstartDiskSize;
    const std::size_t blocks = std::size_t{0x20000} << (size % 4);
    const bool header = size >= encryptedHeader.size() &&
                        std::memcmp(data, encryptedHeader.data(), encryptedHeader.size()) == 0;
    return blocks + (header ? encryptedHeader.size() : 0);
}

bool goodVerdict(const AnalysisOutcome& outcome) {
    return outcome.succeeded() && outcome.value().verdict != ChecksumVerdict::Bad;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes key(data, std::min<std::size_t>(size, 16));
    recognised(Bytes(data, size), key);

    const std::uint8_t last = size == 0 ? 0 : data[size - 1];
    if (last >= 0x80) {
        static ImageBytes file;
        fuzz::layRawInput(data, size, rawFormSize(data, size), file);
        recognised(file, key);
        return 0;
    }

    static ImageBytes image;
    fuzz::imageFromInput(data, size, image);
    const FormStep step = fuzz::formAt(last);
    const Bytes written = fuzz::writeAndDecode(image, key, step);
    if (written.empty()) return 0;
    const RecognisedForm form = recognised(written, key);
    if (step == FormStep::ByteSwapped || step == FormStep::Encrypted ||
        step == FormStep::KickstartDisk) {
        ImageAnalysis analysis = analyseImageKeeping(std::move(image));
        AnalysisOutcome& plain = analysis.outcome;
        image = plain.succeeded() ? std::move(plain.value().image.buffer)
                                  : std::move(*analysis.refusedBytes);
        if (!goodVerdict(plain)) return 0;
        fuzz::require(form.status == FormStatus::Recognised && form.has(step) &&
                          form.images.size() == 1 &&
                          std::equal(form.images[0].bytes.begin(), form.images[0].bytes.end(),
                                     image.begin(), image.end()),
                      "an accepted image written in a form is not found again");
    }
    return 0;
}
