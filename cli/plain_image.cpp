// SPDX-License-Identifier: MIT
#include "cli/plain_image.h"

#include "cli/terminal_text.h"

namespace vindle::cli {

namespace {

// Decides what plain image one file yields, and words what is said about a pair of halves.
// choosePlainImage first settles files that are images already, then turns away forms that give
// none, and last matches the slot against the images of the form; refusal builds the answers that
// carry advice and no image. pairReadingText and pairAdvice only read a JoinedPair and return
// text, so neither depends on the other having run. Nothing is written or printed here, and the
// chosen image is a view, so the file's bytes and the finding must outlive the choice.
PlainChoice refusal(PlainChoice::Result result, std::string advice) {
    PlainChoice choice;
    choice.result = result;
    choice.advice = std::move(advice);
    return choice;
}

}  // namespace

PlainChoice choosePlainImage(std::string_view name, Bytes file, bool accepted,
                             const FormFinding& finding, std::optional<std::size_t> slot,
                             std::string_view joinCommand) {
    const RecognisedForm& form = finding.form;
    const std::string named(name);
    // An accepted file is its own image whatever the finding says. The signature test counts only
    // when no form was found, so a recognised form is unpacked rather than written as it stands.
    if (accepted || (form.status == FormStatus::NotRecognised && isSignedImage(file))) {
        if (slot.value_or(1) > 1) {
            return refusal(PlainChoice::Result::WrongSlot,
                           named + " is a plain image: there is no slot " + std::to_string(*slot));
        }
        PlainChoice choice;
        choice.result = PlainChoice::Result::Image;
        choice.image = file;
        choice.what = "already a plain image, written as it is";
        return choice;
    }
    // There is no default case: a status added to FormStatus would fall out of the switch and be
    // handled as Recognised, so it needs a case of its own here.
    switch (form.status) {
        case FormStatus::NotRecognised:
            return refusal(PlainChoice::Result::Refused,
                           named + ": no form of a Kickstart image found in it; nothing written");
        case FormStatus::NeedsKey:
            return refusal(PlainChoice::Result::Refused, named + " is " + describeForm(form));
        case FormStatus::KeyDoesNotFit:
            return refusal(PlainChoice::Result::Refused,
                           named + " is an encrypted Kickstart image, and the key " +
                               quotedName(finding.keyPath.value_or(std::string())) +
                               " does not fit it");
        case FormStatus::HalfOnly:
            return refusal(PlainChoice::Result::Refused, named + " is " + describeForm(form) +
                                                             ": join the pair with " +
                                                             std::string(joinCommand));
        case FormStatus::Recognised:
            break;
    }
    // With one image the slot may be left out; with several it must be given and be no larger than
    // count. For a form of 4 images, no --slot and --slot 5 get the same advice, naming 1 to 4.
    const std::size_t count = form.images.size();
    if (count == 1 && slot.value_or(1) > 1) {
        return refusal(PlainChoice::Result::WrongSlot, named + " is " + describeForm(form) +
                                                           ": it holds one image, there is no "
                                                           "slot " +
                                                           std::to_string(*slot));
    }
    if (count > 1 && (!slot || *slot > count)) {
        return refusal(PlainChoice::Result::WrongSlot, named + " is " + describeForm(form) +
                                                           ": choose one with --slot 1 to "
                                                           "--slot " +
                                                           std::to_string(count));
    }
    // The slot is 1-based and must be at least 1 when given: --slot 3 picks images[2]. Without a
    // slot the only image is taken, which relies on a recognised form holding at least one.
    const std::size_t index = slot ? *slot - 1 : 0;
    PlainChoice choice;
    choice.result = PlainChoice::Result::Image;
    choice.image = form.images[index].bytes;
    choice.what = describeForm(form);
    if (count > 1) choice.what += ", slot " + std::to_string(index + 1);
    return choice;
}

// Builds the text piece by piece. A reversed hi/lo pair is worded by whether a piece stands before
// it: after "a byte-swapped pair" it is a trailing remark, alone it is a full clause.
std::string pairReadingText(const JoinedPair& joined) {
    const PairReading& reading = joined.reading;
    std::string text;
    if (reading.kind == PairKind::HiLo) {
        if (reading.swapped) text = "a byte-swapped pair";
        if (reading.reversed) {
            text += reading.swapped ? ", given in the other order"
                                    : "the halves were given in the other order (LO HI)";
        }
    } else {
        text = "an even/odd pair (the bytes of two 8-bit chips)";
        if (reading.reversed) text += ", given in the other order (ODD EVEN)";
    }
    // This remark can follow either kind of pair or stand alone, so the semicolon is added only
    // when there is text before it.
    if (joined.firstCopies > 1 || joined.secondCopies > 1) {
        if (!text.empty()) text += "; ";
        text += "each half was written several times to fill its chip";
    }
    return text;
}

std::string pairAdvice(const JoinedPair& joined, std::string_view firstName,
                       std::string_view secondName) {
    switch (joined.result) {
        case JoinedPair::Result::Image:
            return {};
        case JoinedPair::Result::WrongSum:
            return "its ROM checksum is wrong: the halves come from different images, or one of "
                   "them is damaged";
        case JoinedPair::Result::SizesDiffer:
            // When either half held copies, the text says that such a half is counted once;
            // otherwise the sizes given could seem to contradict those of the files.
            return "the halves differ in size (" + std::to_string(joined.firstSize) + " and " +
                   std::to_string(joined.secondSize) + " bytes" +
                   (joined.firstCopies > 1 || joined.secondCopies > 1
                        ? ", a half written several times to fill its chip taken once"
                        : "") +
                   "): they are not the two halves of one image";
        case JoinedPair::Result::NoImage:
            break;
    }
    // Only NoImage gets this far. It covers two cases the user must be able to tell apart: files
    // that are not halves of one image, and real halves of different images.
    if (!joined.halvesOfDifferentImages) {
        return "these are not the hi and lo halves of one Kickstart image";
    }
    std::string text = "the halves come from different images";
    // The releases are named only when both are known and differ; with one missing or both the
    // same they would not explain why the halves do not match.
    if (!joined.firstRelease.empty() && !joined.secondRelease.empty() &&
        joined.firstRelease != joined.secondRelease) {
        text += " (" + std::string(firstName) + " is a half of " +
                std::string(joined.firstRelease) + ", " + std::string(secondName) + " of " +
                std::string(joined.secondRelease) + ")";
    }
    return text + ": each is a half, but together they make no Kickstart image";
}

}  // namespace vindle::cli
