// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/byte_order.h"
#include "base/image_file.h"
#include "sequence/analysis.h"

namespace vindle {

// The forms in which collections and EPROM folders hold Kickstart images besides the plain one.
// Encrypted and ByteSwapped wrap a whole file; the others lay one or more images out in it.
enum class FormStep {
    KickstartDisk,
    Encrypted,
    Repeated,
    Combined,
    HalvesExchanged,
    SplitHalf,
    EvenOddHalf,
    Cd32Order,
    ByteSwapped,
};

struct FormInfo {
    FormStep step;
    std::string_view name;  // as --json writes it
    std::string_view description;
};

// The forms in the order they are tried. A Kickstart disk is known by its size and mark, and its
// image is taken as it lies. An encrypted file is decrypted first and the rest of the
// table is tried on what the key gives; the layouts are tried on the file as it is, and then all of
// them (and the plain image) on the file with its bytes exchanged. The first form that yields a
// Kickstart ends the search.
inline constexpr std::array<FormInfo, 9> formTable{{
    {FormStep::KickstartDisk, "kickstart-disk", "Kickstart disk"},
    {FormStep::Encrypted, "encrypted", "encrypted image (header AMIROMTYPE1, XOR with a key file)"},
    {FormStep::Repeated, "repeated", "one image written several times"},
    {FormStep::Combined, "combined", "several images in equal slots"},
    {FormStep::HalvesExchanged, "halves-exchanged", "1 MB image with its halves exchanged"},
    {FormStep::SplitHalf, "split-half", "one half of a hi/lo pair"},
    {FormStep::EvenOddHalf, "even-odd-half", "one half of an even/odd pair (two 8-bit chips)"},
    {FormStep::Cd32Order, "cd32-order",
     "1 MB image in the CD32 chip's order (hi words, then lo words, byte-swapped)"},
    {FormStep::ByteSwapped, "byte-swapped", "the bytes of every 16-bit word exchanged"},
}};

std::string_view formName(FormStep step);

// Hi and Lo are the halves of a hi/lo pair (FormStep::SplitHalf), Even and Odd those of an
// even/odd pair (FormStep::EvenOddHalf).
enum class SplitHalf { Hi, Lo, Even, Odd };
std::string_view halfName(SplitHalf half);  // "hi", "lo", "even", "odd"
// The half that completes this one: lo for hi, odd for even.
SplitHalf partnerHalf(SplitHalf half);

enum class FormStatus {
    NotRecognised,  // no form: nothing is to be added to the refusal
    Recognised,     // plain images were found and analysed
    NeedsKey,       // the encrypted header and a body of a form's size, but no key was given
    KeyDoesNotFit,  // the key given does not decrypt the file to a Kickstart
    HalfOnly,       // one half of a hi/lo or even/odd pair: the partner is needed
};

// One plain image found in the file.
struct PlainImage {
    std::size_t offset = 0;  // where it starts in the decoded bytes (its slot, 512 on a disk, or 0)
    std::size_t repeatCount = 1;  // how many copies of it fill its slot or the file
    ImageBytes bytes;
    AnalysisOutcome outcome;  // the unchanged analysis of bytes
};

struct RecognisedForm {
    FormStatus status = FormStatus::NotRecognised;
    std::vector<FormStep> steps;           // the decoding, outermost first
    std::size_t repeatCount = 0;           // Repeated: copies of the image (or half) in the file
    std::vector<std::size_t> slotOffsets;  // Combined: offsets of the slots in the decoded bytes
    std::optional<SplitHalf> half;         // SplitHalf, EvenOddHalf
    std::size_t wholeSize = 0;             // a half: the size of the image the pair makes
    std::string_view halfRelease;          // a half: the release its key bytes name, if one
    std::vector<PlainImage> images;

    bool has(FormStep step) const;
    // Every plain image was accepted with the checksum verdict OK or NONE.
    bool allImagesGood() const;
};

// What the caller hands in: the bytes of the key file for encrypted images, when one was found.
struct FormContext {
    std::optional<Bytes> key;
};

// Looks for another form in a file that the analysis refused as it is. Pure: the bytes and the
// key are only read.
//
// Chance must not make a claim. One rule holds for every image any form yields: the analysis
// accepts it (with any verdict, which is shown beside the form: a BAD image stays BAD), or it starts
// with a Kickstart header signature and its ROM sum over the whole image is right. Images laid end
// to end do not pass for one: a whole whose first 256 KB or 512 KB is such an image by itself is
// not one. A 1 MB image counts by its upper half's sum when its lower half is an extension ROM (a
// reset address at 0xE00000 or 0xF00000), never when its lower half is a changed copy of its upper
// half. On top of that rule, each form asks what its layout needs:
// - repeated: every copy is byte for byte the first;
// - combined: the file is cut into 2, 4 or 8 equal slots (the fewest that work), each slot holds
//   one image of 256 KB, 512 KB or 1 MB repeated to fill it, and no two slots hold the same
//   variant of one release (same key, same stored checksum) with different bytes: that is a
//   repeated image with a damaged copy, which a release without a ROM checksum would not show. A
//   1 MB ROM of an extension ROM and a Kickstart is one image, not two slots;
// - halves exchanged: the lower half of the exchanged image is not a Kickstart of its own (then
//   the file is two images);
// - a Kickstart disk: the image after its first 512 bytes counts like a plain image; the size and
//   the mark alone claim nothing;
// - a single split half (hi/lo or even/odd) is named from its header bytes alone (signature and
//   reset address, and either the standard mark's bytes or half of a catalogue key): it gives no
//   plain image. A half written several times to fill its chip counts only when every copy is
//   byte for byte the first;
// - CD32 chip order: the 1 MB file (or its copies, each byte for byte the first) decodes to an
//   image that counts.
RecognisedForm recogniseForm(Bytes file, const FormContext& context);

// One copy of the half a file was recognised as (HalfOnly): the file itself, or its first copy
// when the half was written several times to fill its chip.
Bytes halfCopy(Bytes file, const RecognisedForm& form);

// Sizes a file of some form can have: a multiple of 128 KB up to 4 MB, or that plus the encrypted
// header, or a Kickstart disk's.
bool canHoldForm(std::uint64_t size);

// The largest file any form takes: a 27C322 switcher, with the header of an encrypted file.
inline constexpr std::uint64_t maxFormFileSize = 0x400000 + 11;

// Evidence used by the recognition, also for the pair given to merge: the header signature at
// offset 0, and the signature with the right ROM sum as described above.
bool hasKickstartSignature(Bytes image);
bool isSignedImage(Bytes image);

}  // namespace vindle
