// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

#include "base/byte_order.h"
#include "base/image_file.h"
#include "forms/recognise.h"

namespace vindle::fuzz {

// The form of formTable that index picks (any number: it wraps).
FormStep formAt(std::size_t index);

// Writes image in form step (key for an encrypted file), checks that the form's decoder gives
// the image back byte for byte, and returns the file written. Empty when the form cannot hold
// the image (no key, a length the form does not take). The file and the decoded image are made
// in blocks kept from one call to the next (a new image-sized block costs more than the rest of
// an input under the sanitizers), so the file returned lasts until the next call.
Bytes writeAndDecode(Bytes image, Bytes key, FormStep step);

}  // namespace vindle::fuzz
