// SPDX-License-Identifier: MIT
// End-to-end tests of vindle-rom: the built program writes files from builder images, and the
// tests read them back with the forms' own decoders and the analysis, independent of the program.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/rom_checksum.h"
#include "forms/byte_swap.h"
#include "forms/cd32_order.h"
#include "forms/combined.h"
#include "forms/encrypted.h"
#include "forms/even_odd.h"
#include "forms/halves.h"
#include "forms/recognise.h"
#include "forms/repeated.h"
#include "forms/split.h"
#include "identity/hashes.h"
#include "sequence/analysis.h"
#include "tests/support/program_run.h"
#include "tests/support/catalogue_keys.h"
#include "tests/support/file_bytes.h"
#include "tests/support/image_builder.h"

namespace vindle {
namespace {

namespace fs = std::filesystem;
using testing::acceptedImage;
using testing::ImageBuilder;
using testing::RunResult;
using testing::runProgram;

// Runs the built vindle-rom in a folder of its own per test and judges it by exit status, both
// output streams and the files left behind. Two tables carry most cases: the round trips decode
// what was written with the library's own form decoders and compare it with the images that went
// in, and the refusals demand an exact message and an untouched folder. The single tests after
// them cover what a table row cannot express, such as links, permissions, patched images and help
// texts. Several compare the output with that of vindle-check on the same files.
constexpr std::size_t k256 = 0x40000;
constexpr std::size_t k512 = 0x80000;
constexpr std::size_t m1 = 0x100000;

using testing::writeFile;

ImageBytes readBytes(const fs::path& path) {
    return testing::readFile<ImageBytes>(path);
}

std::string readText(const fs::path& path) {
    const ImageBytes bytes = readBytes(path);
    return {bytes.begin(), bytes.end()};
}

// An accepted 512 KB image of another release than acceptedImage's: "3.0 (39.106)" for
// the A1200, whose stored checksum names the model.
ImageBytes secondRelease() {
    ImageBuilder builder;
    // This release tells its models apart by the stored checksum, so the value is fixed here and
    // not worked out from the bytes; a different one makes the analysis refuse the image, as the
    // test with a patched copy of it shows.
    builder.key(testing::catalogueKeys[kick3_0_39_106]).modules(43).storedChecksum(0x8B56E930u);
    // The big-endian word at offset 4 is the reset address. It points at offset 0xD2 of the image
    // as it is mapped in the machine.
    builder.be32(4, builder.addressOf(0xD2));
    return builder.build();
}

std::vector<ImageBytes> plainImages(const RecognisedForm& form) {
    std::vector<ImageBytes> images;
    // The order of the form's images is kept, so a comparison with the expected list also checks
    // which slot an image sits in.
    for (const PlainImage& image : form.images)
        images.push_back(image.bytes);
    return images;
}

// The folder of one test; the files it holds are all the program may see and write.
class VindleRomTest : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // For a test from a table both names contain a slash, as in "Table/VindleRomRoundTrip".
        // Left alone, it would turn the name into a path of nested folders, so the loop below puts
        // a dash in its place.
        std::string name = std::string("rom-") + info->test_suite_name() + "-" + info->name();
        for (char& c : name) {
            if (c == '/') c = '-';
        }
        folder_ = testing::tempPath(name);
        // A run that was broken off may have left files here; they would upset the checks that
        // list the folder.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }

    void TearDown() override {
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail a test that is already over.
        std::error_code error;
        fs::remove_all(folder_, error);
    }

    RunResult run(const std::vector<std::string>& arguments) {
        // The program works in the test's folder, which is why the arguments can name files
        // without a path and the expected messages can quote these names as they were given.
        return runProgram(VINDLE_ROM_BINARY, folder_, arguments);
    }
    RunResult check(const std::vector<std::string>& arguments) {
        return runProgram(VINDLE_CHECK_BINARY, folder_, arguments);
    }

    void put(const std::string& name, const ImageBytes& bytes) { writeFile(folder_ / name, bytes); }
    ImageBytes get(const std::string& name) { return readBytes(folder_ / name); }

    // The names in the folder: nothing may be left behind by a refused or failed command.
    std::vector<std::string> names() {
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder_))
            found.push_back(entry.path().filename().string());
        // A directory iterator gives entries in no particular order; the tests compare this list
        // with sorted ones.
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path folder_;
};

// One command of the table: the inputs it is given, what it writes, and how the test decodes that
// file on its own to compare it with the images that went in.
enum class Decode { Plain, Recognised, Pair, EvenOddPair };

// One row of the round trip table. The arguments refer to the inputs by the names under which the
// test stores them, so the two have to agree.
struct RoundTrip {
    const char* name;
    std::vector<std::pair<std::string, ImageBytes>> inputs;
    std::vector<std::string> arguments;
    // The order matters for pairs: the hi or even file comes first, the lo or odd file second,
    // because the decoding below goes by position.
    std::vector<std::string> written;
    Decode decode;
    std::vector<ImageBytes> images;  // what decoding the written files must give
    // Zero, the default for rows that leave it out, means that the size is not checked.
    std::size_t fileSize = 0;        // of the first file written
};

// GoogleTest finds this function by argument lookup when it prints a parameter. Without it, a
// failing row would be shown as a dump of the raw bytes of the struct.
void PrintTo(const RoundTrip& c, std::ostream* os) {
    *os << c.name;
}

// The parameter comes in through WithParamInterface because VindleRomTest already derives from
// Test; TestWithParam would bring in a second Test base.
class VindleRomRoundTrip : public VindleRomTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(VindleRomRoundTrip, WritesTheFormThatDecodesToTheImagesAndProvesIt) {
    // The steps go from outside to inside: streams and status, then the list of files, then the
    // size, and last the contents as decoded here.
    const RoundTrip& c = GetParam();
    for (const auto& [name, bytes] : c.inputs)
        put(name, bytes);
    const RunResult result = run(c.arguments);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_NE(result.out.find(": written and read back: "), std::string::npos) << result.out;
    for (const std::string& name : c.written)
        EXPECT_NE(result.out.find(name + ": "), std::string::npos) << result.out;

    // Nothing else in the folder: no temporary file left.
    std::vector<std::string> expected = c.written;
    // The inputs are expected to be still there, since a command adds files and removes none.
    for (const auto& input : c.inputs)
        expected.push_back(input.first);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(), expected);

    const ImageBytes file = get(c.written[0]);
    if (c.fileSize != 0) {
        EXPECT_EQ(file.size(), c.fileSize);
    }
    switch (c.decode) {
        case Decode::Plain: {
            // A plain output must equal the one expected image byte for byte. It is then analysed
            // from the disk, and the verdict found here must match the line that the program
            // printed for the file.
            EXPECT_TRUE(std::vector<ImageBytes>{file} == c.images);
            const AnalysisOutcome outcome = analyseImage((folder_ / c.written[0]).string());
            ASSERT_TRUE(outcome.succeeded()) << outcome.failureText();
            EXPECT_EQ(outcome.value().verdict, ChecksumVerdict::Ok);
            EXPECT_NE(result.out.find(c.written[0] + ": OK  "), std::string::npos) << result.out;
            break;
        }
        case Decode::Recognised:
            // Recognition has to find the images again through byte swapping, repetition or slots.
            // Eprom27C400Of256K, for example, writes a 256 KB image into a file of 512 KB and must
            // yield that image once, not twice.
            EXPECT_TRUE(plainImages(recogniseForm(file, {})) == c.images);
            break;
        case Decode::Pair:
        case Decode::EvenOddPair: {
            // Each file is its half, written once or as often as fills its chip.
            const bool hiLo = c.decode == Decode::Pair;
            // Both files are decoded alone first, and each must be recognised as the half that its
            // position promises. A pair written the wrong way round therefore fails before the
            // merge, which might otherwise hide it.
            const ImageBytes second = get(c.written[1]);
            const RecognisedForm firstForm = recogniseForm(file, {});
            const RecognisedForm secondForm = recogniseForm(second, {});
            EXPECT_EQ(firstForm.half, hiLo ? SplitHalf::Hi : SplitHalf::Even);
            EXPECT_EQ(secondForm.half, hiLo ? SplitHalf::Lo : SplitHalf::Odd);
            // Takes one copy out of a half that was repeated to fill its chip. With
            // Split256KOn27C800 the half has 0x20000 bytes and the file 0x100000, so it stands
            // there eight times. The results are views, so file and second must live until the
            // merge is done.
            const Bytes a = halfCopy(file, firstForm);
            const Bytes b = halfCopy(second, secondForm);
            const std::optional<ImageBytes> merged = hiLo ? mergeHiLo(a, b) : mergeEvenOdd(a, b);
            // Stops the test here when the halves do not merge, since the next line reads the
            // value.
            ASSERT_TRUE(merged.has_value());
            EXPECT_TRUE(std::vector<ImageBytes>{*merged} == c.images);
            break;
        }
    }
}

// The images are constant and shared by the rows of both tables and by the single tests. Those
// used as a pair differ, so that an exchanged slot or a mixed-up half shows: x512, for instance,
// is a 3.1 (40.63) and y512 a 3.0 (39.106).
const ImageBytes x256 = acceptedImage(k256, 1);
const ImageBytes y256 = acceptedImage(k256, 2);
const ImageBytes x512 = acceptedImage(k512, 3);
const ImageBytes y512 = secondRelease();
const ImageBytes x1m = acceptedImage(m1, 5);
const ImageBytes key{0x5A, 0x01, 0xC3, 0x77, 0x10};

ImageBytes slots(std::vector<Bytes> images, std::size_t size) {
    // The value is taken without a check, so the images passed must fit the size: slots({x512,
    // y512}, 2 * m1) gives each a slot of 1 MB.
    return combineSlots(images, size).value();
}

// The row's name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores. Expected sizes follow from the chip: Split512KOn27C400 writes halves of 256 KB
// twice to reach 512 KB, while the halves of Split1MOn27C400AsItIs already have that size. Four
// images on the 4 MB 27C322 get slots of 1 MB each, whatever their own size. Chip names are given
// in upper and in lower case, and both must be accepted.
INSTANTIATE_TEST_SUITE_P(
    Table, VindleRomRoundTrip,
    ::testing::Values(
        // plain, from every form a collection holds.
        RoundTrip{"PlainFromByteSwapped",
                  {{"in.bin", byteSwap(x512)}},
                  {"plain", "in.bin", "-o", "out.rom"},
                  {"out.rom"},
                  Decode::Plain,
                  {x512}},
        RoundTrip{"PlainFromEncryptedWithKeyBeside",
                  {{"in.rom", encryptImage(x256, key)}, {"rom.key", key}},
                  {"plain", "in.rom", "-o", "out.rom"},
                  {"out.rom"},
                  Decode::Plain,
                  {x256}},
        RoundTrip{"PlainFromEncryptedWithKeyNamed",
                  {{"in.rom", encryptImage(x512, key)}, {"other.key", key}},
                  {"plain", "--rom-key", "other.key", "in.rom", "-o", "out.rom"},
                  {"out.rom"},
                  Decode::Plain,
                  {x512}},
        RoundTrip{"PlainFromRepeated",
                  {{"in.bin", repeatImage(x256, 4)}},
                  {"plain", "in.bin", "-o", "out.rom"},
                  {"out.rom"},
                  Decode::Plain,
                  {x256}},
        RoundTrip{"PlainFromSwitcherSlot",
                  {{"in.bin", slots({x512, y512, x256, y256}, 4 * m1)}},
                  {"plain", "in.bin", "--slot", "2", "-o", "out.rom"},
                  {"out.rom"},
                  Decode::Plain,
                  {y512}},
        RoundTrip{"PlainFromHalvesExchanged",
                  {{"in.bin", swapHalves(x1m)}},
                  {"plain", "in.bin", "-o", "out.rom"},
                  {"out.rom"},
                  Decode::Plain,
                  {x1m}},
        RoundTrip{"PlainOfAPlainImage",
                  {{"in.rom", x512}},
                  {"plain", "in.rom", "-o", "out.rom"},
                  {"out.rom"},
                  Decode::Plain,
                  {x512}},
        // eprom, for every chip.
        RoundTrip{"Eprom27C400Of256K",
                  {{"a.rom", x256}},
                  {"eprom", "a.rom", "-o", "e.bin", "--chip", "27C400"},
                  {"e.bin"},
                  Decode::Recognised,
                  {x256},
                  k512},
        RoundTrip{"Eprom27C400Of512K",
                  {{"a.rom", x512}},
                  {"eprom", "a.rom", "-o", "e.bin", "--chip", "27c400"},
                  {"e.bin"},
                  Decode::Plain,
                  {x512},
                  k512},
        RoundTrip{"Eprom27C400Swapped",
                  {{"a.rom", x512}},
                  {"eprom", "a.rom", "-o", "e.bin", "--chip", "27C400", "--swap"},
                  {"e.bin"},
                  Decode::Recognised,
                  {x512},
                  k512},
        RoundTrip{"Eprom27C800SwitcherOfTwoReleases",
                  {{"a.rom", x512}, {"b.rom", y512}},
                  {"eprom", "a.rom", "b.rom", "-o", "e.bin", "--chip", "27C800"},
                  {"e.bin"},
                  Decode::Recognised,
                  {x512, y512},
                  m1},
        RoundTrip{"Eprom27C160MixedSizesSwapped",
                  {{"a.rom", x256}, {"b.rom", y512}},
                  {"eprom", "a.rom", "b.rom", "-o", "e.bin", "--chip", "27C160", "--swap"},
                  {"e.bin"},
                  Decode::Recognised,
                  {x256, y512},
                  2 * m1},
        RoundTrip{"Eprom27C322FourImages",
                  {{"a.rom", x256}, {"b.rom", x512}, {"c.rom", x1m}, {"d.rom", y256}},
                  {"eprom", "a.rom", "b.rom", "c.rom", "d.rom", "-o", "e.bin", "--chip", "27C322"},
                  {"e.bin"},
                  Decode::Recognised,
                  {x256, x512, x1m, y256},
                  4 * m1},
        RoundTrip{"Eprom27C322OneImage",
                  {{"a.rom", x1m}},
                  {"eprom", "a.rom", "-o", "e.bin", "--chip", "27C322"},
                  {"e.bin"},
                  Decode::Recognised,
                  {x1m},
                  4 * m1},
        // The hi/lo pair of a 32-bit machine, and back.
        RoundTrip{"Split256K",
                  {{"a.rom", x256}},
                  {"split", "a.rom", "-o", "kick"},
                  {"kick_hi.bin", "kick_lo.bin"},
                  Decode::Pair,
                  {x256},
                  0x20000},
        RoundTrip{"Split512K",
                  {{"a.rom", x512}},
                  {"split", "a.rom", "-o", "kick"},
                  {"kick_hi.bin", "kick_lo.bin"},
                  Decode::Pair,
                  {x512},
                  k256},
        RoundTrip{"Split1M",
                  {{"a.rom", x1m}},
                  {"split", "a.rom", "-o", "kick"},
                  {"kick_hi.bin", "kick_lo.bin"},
                  Decode::Pair,
                  {x1m},
                  k512},
        // Halves that fill their chip, for every chip a half fits.
        RoundTrip{"Split512KOn27C400",
                  {{"a.rom", x512}},
                  {"split", "a.rom", "-o", "kick", "--chip", "27C400"},
                  {"kick_hi.bin", "kick_lo.bin"},
                  Decode::Pair,
                  {x512},
                  k512},
        RoundTrip{"Split256KOn27C800",
                  {{"a.rom", x256}},
                  {"split", "a.rom", "-o", "kick", "--chip", "27c800"},
                  {"kick_hi.bin", "kick_lo.bin"},
                  Decode::Pair,
                  {x256},
                  m1},
        RoundTrip{"Split1MOn27C160",
                  {{"a.rom", x1m}},
                  {"split", "a.rom", "-o", "kick", "--chip", "27C160"},
                  {"kick_hi.bin", "kick_lo.bin"},
                  Decode::Pair,
                  {x1m},
                  2 * m1},
        RoundTrip{"Split512KOn27C322",
                  {{"a.rom", y512}},
                  {"split", "a.rom", "-o", "kick", "--chip", "27C322"},
                  {"kick_hi.bin", "kick_lo.bin"},
                  Decode::Pair,
                  {y512},
                  4 * m1},
        RoundTrip{"Split1MOn27C400AsItIs",
                  {{"a.rom", x1m}},
                  {"split", "a.rom", "-o", "kick", "--chip", "27C400"},
                  {"kick_hi.bin", "kick_lo.bin"},
                  Decode::Pair,
                  {x1m},
                  k512},
        // The even and odd files of two 8-bit chips, and back.
        RoundTrip{"SplitBytes256K",
                  {{"a.rom", x256}},
                  {"split", "a.rom", "-o", "ext", "--bytes"},
                  {"ext_even.bin", "ext_odd.bin"},
                  Decode::EvenOddPair,
                  {x256},
                  0x20000},
        RoundTrip{"SplitBytes512K",
                  {{"a.rom", x512}},
                  {"split", "a.rom", "-o", "ext", "--bytes"},
                  {"ext_even.bin", "ext_odd.bin"},
                  Decode::EvenOddPair,
                  {x512},
                  k256},
        RoundTrip{"SplitBytes1M",
                  {{"a.rom", x1m}},
                  {"split", "a.rom", "-o", "ext", "--bytes"},
                  {"ext_even.bin", "ext_odd.bin"},
                  Decode::EvenOddPair,
                  {x1m},
                  k512},
        RoundTrip{"SplitBytes256KOn27C800",
                  {{"a.rom", x256}},
                  {"split", "a.rom", "-o", "ext", "--bytes", "--chip", "27C800"},
                  {"ext_even.bin", "ext_odd.bin"},
                  Decode::EvenOddPair,
                  {x256},
                  m1},
        RoundTrip{"MergeEvenOdd",
                  {{"e.bin", splitEvenOdd(y512).even}, {"o.bin", splitEvenOdd(y512).odd}},
                  {"merge", "e.bin", "o.bin", "-o", "out.rom"},
                  {"out.rom"},
                  Decode::Plain,
                  {y512}},
        // The halves in the other order, and a byte-swapped pair: read as they are.
        RoundTrip{"MergeOfHalvesInTheOtherOrder",
                  {{"h.bin", splitHiLo(x512).hi}, {"l.bin", splitHiLo(x512).lo}},
                  {"merge", "l.bin", "h.bin", "-o", "out.rom"},
                  {"out.rom"},
                  Decode::Plain,
                  {x512}},
        RoundTrip{"MergeOfAByteSwappedPair",
                  {{"h.bin", byteSwap(splitHiLo(x512).hi)}, {"l.bin", byteSwap(splitHiLo(x512).lo)}},
                  {"merge", "h.bin", "l.bin", "-o", "out.rom"},
                  {"out.rom"},
                  Decode::Plain,
                  {x512}},
        RoundTrip{"MergeHalvesThatFillTheirChip",
                  {{"h.bin", repeatImage(splitHiLo(x256).hi, 4)},
                   {"l.bin", repeatImage(splitHiLo(x256).lo, 4)}},
                  {"merge", "h.bin", "l.bin", "-o", "out.rom"},
                  {"out.rom"},
                  Decode::Plain,
                  {x256}},
        // The CD32 chip's order.
        RoundTrip{"EpromCd32On27C800",
                  {{"cd32.rom", x1m}},
                  {"eprom", "cd32.rom", "-o", "e.bin", "--chip", "27C800", "--layout", "cd32"},
                  {"e.bin"},
                  Decode::Recognised,
                  {x1m},
                  m1},
        RoundTrip{"EpromCd32On27C322Swapped",
                  {{"cd32.rom", x1m}},
                  {"eprom", "cd32.rom", "-o", "e.bin", "--chip", "27C322", "--layout", "cd32",
                   "--swap"},
                  {"e.bin"},
                  Decode::Recognised,
                  {x1m},
                  4 * m1},
        RoundTrip{"PlainFromCd32Order",
                  {{"in.bin", toCd32Order(x1m)}},
                  {"plain", "in.bin", "-o", "out.rom"},
                  {"out.rom"},
                  Decode::Plain,
                  {x1m}},
        RoundTrip{"Merge",
                  {{"h.bin", splitHiLo(y512).hi}, {"l.bin", splitHiLo(y512).lo}},
                  {"merge", "h.bin", "l.bin", "-o", "out.rom"},
                  {"out.rom"},
                  Decode::Plain,
                  {y512}},
        // A custom 1 MB image from its two halves.
        RoundTrip{"Combine",
                  {{"ext.rom", ImageBytes(x1m.begin(), x1m.begin() + k512)},
                   {"main.rom", ImageBytes(x1m.begin() + k512, x1m.end())}},
                  {"combine", "ext.rom", "main.rom", "-o", "out.rom"},
                  {"out.rom"},
                  Decode::Plain,
                  {x1m}}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return info.param.name; });

TEST_F(VindleRomTest, PrintsWhatVindleCheckSaysOfTheFilesWritten) {
    put("a.rom", x512);
    put("b.rom", y512);
    const RunResult eprom = run({"eprom", "a.rom", "b.rom", "-o", "e.bin", "--chip", "27C160"});
    EXPECT_EQ(eprom.status, 0) << eprom.err;
    const RunResult checked = check({"e.bin"});
    // Makes sure that the reference output itself names the slots; the comparison below would also
    // hold if both programs left them out. Two images on 2 MB get 1 MB each, so the second starts
    // at 100000.
    ASSERT_NE(checked.out.find("slot 2 at 100000: OK  Kickstart 3.0 (39.106)"), std::string::npos)
        << "every slot is named: " << checked.out;
    // The whole output is compared: the lines of vindle-check come first, unchanged, and the
    // program's own closing line follows.
    EXPECT_EQ(eprom.out, checked.out +
                             "e.bin: written and read back: a 27C160 (2 MB) file, a switcher of 2 "
                             "images in slots of 1 MB: 1 a.rom 2 b.rom\n");

    const RunResult split = run({"split", "b.rom", "-o", "kick"});
    EXPECT_EQ(split.status, 0) << split.err;
    // For a pair the order is fixed: what is said of the two files one by one, then of the two
    // merged, then the closing line. A change in the wording of vindle-check needs the same change
    // here in vindle-rom.
    EXPECT_EQ(split.out, check({"kick_hi.bin", "kick_lo.bin"}).out +
                             check({"--merge", "kick_hi.bin", "kick_lo.bin"}).out +
                             "kick_hi.bin and kick_lo.bin: written and read back: the hi and lo "
                             "halves (256 kB each) of b.rom for a 32-bit machine\n");
}

// The lines of the files written name the known dumps of --dat's lists, as vindle-check names them;
// a DAT that cannot be read ends the run before anything is written.
TEST_F(VindleRomTest, DatFilesNameTheFilesWritten) {
    put("b.rom", y512);
    const SplitPair halves = splitHiLo(y512);
    // The list knows the hi half alone, by its size of 524288 / 2 = 262144 bytes and its SHA-1,
    // and under another name than the file that gets written. The match can therefore not come
    // from the file name. The stream is a temporary and is closed at the end of the statement, so
    // the list is complete before the program reads it.
    std::ofstream(folder_ / "list.dat")
        << "<?xml version=\"1.0\"?>\n<datafile><header><name>My halves</name></header>\n"
           "<game name=\"b\"><rom name=\"b-hi.bin\" size=\"262144\" sha1=\""
        << sha1Hex(halves.hi) << "\"/></game></datafile>\n";
    const RunResult split = run({"--dat", "list.dat", "split", "b.rom", "-o", "kick"});
    EXPECT_EQ(split.status, 0) << split.err;
    const RunResult hi = check({"--dat", "list.dat", "kick_hi.bin"});
    // Checked first for the same reason as in the test before: two outputs that both lack the
    // known dump would also be equal.
    ASSERT_NE(hi.out.find("  [known dump: b-hi.bin in My halves, listed]\n"), std::string::npos)
        << hi.out;
    // Only the beginning is compared, because the lines of the lo half, the merged pair and the
    // closing line come after it.
    EXPECT_EQ(split.out.substr(0, hi.out.size()), hi.out);

    // The end tag of datafile on the third line meets a game element that is still open, hence the
    // 3 in the message. This run also gives --dat after the command, where the one above gives it
    // before.
    std::ofstream(folder_ / "bad.dat") << "<datafile>\n<game>\n</datafile>\n";
    const RunResult bad = run({"split", "b.rom", "-o", "other", "--dat", "bad.dat"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, "vindle-rom: bad.dat:3: not well-formed XML: Start-end tags mismatch\n");
    EXPECT_FALSE(fs::exists(folder_ / "other_hi.bin"));
}

// Each refusal: status, the message, and not a file written or changed.
struct Refusal {
    const char* name;
    std::vector<std::pair<std::string, ImageBytes>> inputs;
    std::vector<std::string> arguments;
    // In this table 1 stands for images that do not allow what was asked, such as a wrong size or
    // a missing partner, and 2 for a command line or a path that cannot be used.
    int status;
    // The complete text of standard error, compared as a whole. Rewording a message in the program
    // means changing its row here.
    std::string err;
};

void PrintTo(const Refusal& c, std::ostream* os) {
    *os << c.name;
}

class VindleRomRefusal : public VindleRomTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(VindleRomRefusal, SaysWhyAndWritesNothing) {
    const Refusal& c = GetParam();
    for (const auto& [name, bytes] : c.inputs)
        put(name, bytes);
    // Taken after the inputs are stored and before the run, so that a file added by the program, a
    // temporary one included, makes the lists differ.
    const std::vector<std::string> before = names();
    const RunResult result = run(c.arguments);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(names(), before);
    // The list of names cannot show an input that was written over, so the contents are compared
    // as well.
    for (const auto& [name, bytes] : c.inputs)
        EXPECT_TRUE(get(name) == bytes) << name << " changed";
}

// Ends the messages about a missing command or a missing required option. Other refusals with
// status 2, such as an unknown chip or a missing input file, do not carry it.
const std::string usageHint = "\nRun with --help for more information.\n";

// Many rows get their numbers from the chip or the images. Two images on a 27C400 get 512 / 2 =
// 256 kB each, so the 512 kB b.rom is refused while a.rom would fit. For halves of different
// sizes, 262144 is half of 512 KB and 131072 half of 256 KB. HalvesOfDifferentImages has equal
// sizes instead, so the refusal comes from the analysis of the merged bytes and quotes it.
INSTANTIATE_TEST_SUITE_P(
    Cases, VindleRomRefusal,
    ::testing::Values(
        Refusal{"TooLargeForTheChip",
                {{"big.rom", x1m}},
                {"eprom", "big.rom", "-o", "e.bin", "--chip", "27C400"},
                1,
                "vindle-rom: big.rom (1 MB) does not fit a 27C400 (512 kB). Nothing written.\n"},
        Refusal{"MixedSizesTheSlotCannotHold",
                {{"a.rom", x256}, {"b.rom", x512}},
                {"eprom", "a.rom", "b.rom", "-o", "e.bin", "--chip", "27C400"},
                1,
                "vindle-rom: b.rom (512 kB) does not fit its slot: 2 images on a 27C400 (512 kB) "
                "get 256 kB each. Nothing written.\n"},
        Refusal{"ThreeImages",
                {{"a.rom", x256}},
                {"eprom", "a.rom", "a.rom", "a.rom", "-o", "e.bin", "--chip", "27C800"},
                1,
                "vindle-rom: 3 images cannot share a chip: its slots are equal, 1, 2, 4 or 8 of "
                "them; give an image twice to fill a slot. Nothing written.\n"},
        Refusal{
            "SwitcherSlotWithAWrongChecksum",
            {{"a.rom", x512},
             {"bad.rom", ImageBuilder().modules(43).checksum(testing::ChecksumFix::Wrong).build()}},
            {"eprom", "a.rom", "bad.rom", "-o", "e.bin", "--chip", "27C800"},
            1,
            "vindle-rom: bad.rom: its ROM checksum is wrong, so its slot in a switcher could "
            "not be told from chance; set it with vindle-rom fix-checksum first. Nothing "
            "written.\n"},
        Refusal{"UnknownChip",
                {{"a.rom", x512}},
                {"eprom", "a.rom", "-o", "e.bin", "--chip", "27C256"},
                2,
                "vindle-rom: no chip 27C256: the chips are 27C400 (512 kB), 27C800 (1 MB), "
                "27C160 (2 MB), 27C322 (4 MB)\n"},
        Refusal{"HalvesOfDifferentImages",
                {{"h.bin", splitHiLo(x512).hi}, {"l.bin", splitHiLo(y512).lo}},
                {"merge", "h.bin", "l.bin", "-o", "out.rom"},
                1,
                "vindle-rom: h.bin + l.bin: refused  Unknown Kickstart version (bytes 12-19). Only "
                "original Kickstarts are supported.  =>  the halves come from different images: "
                "each is a half, but together they make no Kickstart image. Nothing written.\n"},
        Refusal{"HalvesOfDifferentSizes",
                {{"h.bin", splitHiLo(x512).hi}, {"l.bin", splitHiLo(x256).lo}},
                {"merge", "h.bin", "l.bin", "-o", "out.rom"},
                1,
                "vindle-rom: h.bin + l.bin: the halves differ in size (262144 and 131072 bytes): "
                "they are not the two halves of one image. Nothing written.\n"},
        Refusal{
            "PlainOfNoKickstart",
            {{"junk.bin", ImageBytes(k512, 0x5A)}},
            {"plain", "junk.bin", "-o", "out.rom"},
            1,
            "vindle-rom: junk.bin: refused  Unknown Kickstart version (bytes 12-19). Only "
            "original Kickstarts are supported.\nvindle-rom: junk.bin: no form of a Kickstart "
            "image found in it; nothing written\n"},
        Refusal{"EncryptedWithoutKey",
                {{"in.rom", encryptImage(x512, key)}},
                {"plain", "in.rom", "-o", "out.rom"},
                1,
                "vindle-rom: in.rom is an encrypted Kickstart image: it needs its key (rom.key "
                "beside it, or --rom-key FILE)\n"},
        Refusal{"EncryptedWithAKeyThatDoesNotFit",
                {{"in.rom", encryptImage(x512, key)}, {"rom.key", ImageBytes{1, 2, 3}}},
                {"plain", "in.rom", "-o", "out.rom"},
                1,
                "vindle-rom: in.rom is an encrypted Kickstart image, and the key rom.key does "
                "not fit it\n"},
        Refusal{"SwitcherWithoutSlot",
                {{"in.bin", slots({x512, y512}, 2 * m1)}},
                {"plain", "in.bin", "-o", "out.rom"},
                2,
                "vindle-rom: in.bin is 2 images in slots of 1 MB: choose one with --slot 1 to "
                "--slot 2\n"},
        Refusal{"HalfAlone",
                {{"h.bin", splitHiLo(x512).hi}},
                {"plain", "h.bin", "-o", "out.rom"},
                1,
                "vindle-rom: h.bin is the hi half of a 512 kB image for a 32-bit machine: "
                "its partner is needed: join the pair with vindle-rom merge HI LO -o "
                "OUT\n"},
        Refusal{"EpromOfAnotherForm",
                {{"sw.bin", byteSwap(x512)}},
                {"eprom", "sw.bin", "-o", "e.bin", "--chip", "27C800"},
                1,
                "vindle-rom: sw.bin is byte-swapped, not a plain image: write its plain image "
                "first with vindle-rom plain sw.bin -o FILE\n"},
        Refusal{"CombineInTheWrongOrder",
                {{"ext.rom", ImageBytes(x1m.begin(), x1m.begin() + k512)}, {"main.rom", x512}},
                {"combine", "main.rom", "ext.rom", "-o", "out.rom"},
                1,
                "vindle-rom: ext.rom is no Kickstart, but main.rom is: give the extension ROM "
                "first, then the Kickstart. Nothing written.\n"},
        Refusal{"CombineOfNoExtensionRom",
                {{"ext.rom", ImageBytes(k512, 0x33)}, {"main.rom", x512}},
                {"combine", "ext.rom", "main.rom", "-o", "out.rom"},
                1,
                "vindle-rom: ext.rom and main.rom do not make a 1 MB Kickstart: the analysis "
                "refuses it: Wrong Kickstart signature (bytes 0-3). This is not Kickstart image. "
                "Nothing written.\n"},
        Refusal{"MergeOfEvenAndOddOfTwoImages",
                {{"e.bin", splitEvenOdd(x512).even}, {"o.bin", splitEvenOdd(y512).odd}},
                {"merge", "e.bin", "o.bin", "-o", "out.rom"},
                1,
                "vindle-rom: e.bin + o.bin: refused  Bad checksum (5E560030) for this version. Only "
                "original Kickstarts are supported.  =>  the halves come from different images: "
                "each is a half, but together they make no Kickstart image. Nothing written.\n"},
        Refusal{"MergeOfAHalfWhoseCopiesDiffer",
                {{"h.bin", repeatImage(splitHiLo(x512).hi, 2)},
                 {"l.bin",
                  [] {
                      ImageBytes lo = repeatImage(splitHiLo(x512).lo, 2);
                      // Flips one bit in the second of the two copies. The lo file is then no
                      // longer a repeated half and counts with its full 524288 bytes, while the
                      // untouched hi file is reduced to one copy of 262144. That is why the
                      // message names two sizes although both files are equally long.
                      lo[k256 + 0x100] ^= 1;
                      return lo;
                  }()}},
                {"merge", "h.bin", "l.bin", "-o", "out.rom"},
                1,
                "vindle-rom: h.bin + l.bin: the halves differ in size (262144 and 524288 bytes, a "
                "half written several times to fill its chip taken once): they are not the two "
                "halves of one image. Nothing written.\n"},
        Refusal{"EpromCd32OfA512KImage",
                {{"a.rom", x512}},
                {"eprom", "a.rom", "-o", "out.rom", "--chip", "27C800", "--layout", "cd32"},
                1,
                "vindle-rom: a.rom (512 kB) is no 1 MB image: the CD32 chip's order is that of a "
                "1 MB ROM. Nothing written.\n"},
        Refusal{"EpromCd32OnTooSmallAChip",
                {{"a.rom", x1m}},
                {"eprom", "a.rom", "-o", "out.rom", "--chip", "27C400", "--layout", "cd32"},
                1,
                "vindle-rom: a.rom (1 MB) does not fit a 27C400 (512 kB). Nothing written.\n"},
        Refusal{"FixChecksumOfNoImage",
                {{"short.rom", ImageBytes(1000, 1)}},
                {"fix-checksum", "short.rom", "-o", "out.rom"},
                1,
                "vindle-rom: short.rom: refused  Wrong size of file. Only 256/512kB/1MB "
                "Kickstarts are supported. (a Kickstart image is 256 KB, 512 KB or 1 MB). Nothing "
                "written.\n"},
        // The refusal is the one message: nothing on standard output about a checksum made right.
        Refusal{"FixChecksumOfNoKickstart",
                {{"zero.rom", ImageBytes(0x80000, 0)}},
                {"fix-checksum", "zero.rom", "-o", "out.rom"},
                1,
                "vindle-rom: nothing written: out.rom would be no Kickstart: the analysis refuses "
                "it, and it shows no header signature with a right ROM checksum. Read as:\n"
                "  out.rom: refused  Unknown Kickstart version (bytes 12-19). Only original "
                "Kickstarts are supported.\n"},
        Refusal{"MissingInput",
                {},
                {"split", "missing.rom", "-o", "kick"},
                2,
                "vindle-rom: missing.rom: cannot be opened for reading (No such file or "
                "directory)\n"},
        Refusal{"NoSuchFolder",
                {{"a.rom", x512}},
                {"plain", "a.rom", "-o", "nowhere/out.rom"},
                2,
                "vindle-rom: nowhere/out.rom: there is no folder nowhere\n"},
        Refusal{"NoCommand", {}, {}, 2, "vindle-rom: A subcommand is required" + usageHint},
        Refusal{"NoOutput",
                {{"a.rom", x512}},
                {"plain", "a.rom"},
                2,
                "vindle-rom: --output is required" + usageHint}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

TEST_F(VindleRomTest, AnExistingFileIsReplacedOnlyWithForce) {
    put("a.rom", x512);
    const ImageBytes old(100, 7);
    put("out.rom", old);
    // Without --force the old file must stay, and the run ends with status 2 although the input
    // itself is fine.
    const RunResult kept = run({"fix-checksum", "a.rom", "-o", "out.rom"});
    EXPECT_EQ(kept.err, "vindle-rom: out.rom exists; give --force to replace it\n");
    EXPECT_EQ(kept.status, 2);
    EXPECT_TRUE(get("out.rom") == old);

    // A narrow mode is set before the replacement. A new file put in the old one's place would
    // normally get the default mode, so the check below shows whether the old mode was carried
    // over.
    fs::permissions(folder_ / "out.rom", fs::perms::owner_read | fs::perms::owner_write);
    const RunResult forced = run({"fix-checksum", "a.rom", "-o", "out.rom", "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    // The stored checksum of a.rom is already right, so working it out again must give the same
    // bytes and the output equals the input.
    EXPECT_TRUE(get("out.rom") == x512) << "the checksum of a was right already";
    EXPECT_EQ(fs::status(folder_ / "out.rom").permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write)
        << "a replaced file keeps its mode";
    EXPECT_EQ(names(), (std::vector<std::string>{"a.rom", "out.rom"}));
}

TEST_F(VindleRomTest, TheInputIsNeverTheOutput) {
    put("a.rom", x512);
    put("h.bin", splitHiLo(x512).hi);
    put("l.bin", splitHiLo(x512).lo);
    put("ext.rom", ImageBytes(x1m.begin(), x1m.begin() + k512));
    // The link's target is relative to the folder the link lies in, so "a.rom" alone is enough
    // here, while the hard link needs the full path of an existing file.
    fs::create_symlink("a.rom", folder_ / "link.rom");
    fs::create_hard_link(folder_ / "a.rom", folder_ / "hard.rom");
    // The output is the same file as an input in each command, but mostly under another spelling:
    // a symbolic link, a hard link or a leading "./". Comparing names would miss these, so the
    // program has to compare the files themselves. All commands carry --force, which permits
    // replacing a file but must not permit this. The merge row aims at the second input, so
    // checking the first is not enough.
    const std::vector<std::vector<std::string>> commands{
        {"fix-checksum", "a.rom", "-o", "a.rom", "--force"},
        {"fix-checksum", "a.rom", "-o", "link.rom", "--force"},
        {"plain", "link.rom", "-o", "hard.rom", "--force"},
        {"merge", "h.bin", "l.bin", "-o", "l.bin", "--force"},
        {"combine", "ext.rom", "a.rom", "-o", "./a.rom", "--force"},
    };
    for (const std::vector<std::string>& command : commands) {
        const RunResult result = run(command);
        // The output name is the last word but one, because each command ends in --force.
        SCOPED_TRACE(command[0] + " -o " + command[command.size() - 2]);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(" is an input: an input is never written over"),
                  std::string::npos)
            << result.err;
        // The symbolic and the hard link lead to the same bytes as a.rom, so looking at a.rom
        // covers the commands that aim at them.
        EXPECT_TRUE(get("a.rom") == x512);
        EXPECT_TRUE(get("l.bin") == splitHiLo(x512).lo);
    }
    // The key of an encrypted image is an input too.
    put("enc.rom", encryptImage(x512, key));
    // The key has the name that is looked for beside an encrypted image, so it becomes an input
    // without being named on the command line.
    put("rom.key", key);
    const RunResult result = run({"plain", "enc.rom", "-o", "rom.key", "--force"});
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(get("rom.key") == key);
    // Also a key named for an image that needs none.
    const RunResult named =
        run({"plain", "a.rom", "--rom-key", "rom.key", "-o", "rom.key", "--force"});
    EXPECT_EQ(named.status, 2);
    EXPECT_TRUE(get("rom.key") == key);
}

TEST_F(VindleRomTest, SplitChangesNoTargetWhenTheSecondCannotBeWritten) {
    put("a.rom", x512);
    const ImageBytes oldHi(64, 1);
    put("kick_hi.bin", oldHi);
    // A folder with the name of the lo file cannot be replaced by a file, not even with --force.
    // The hi file could be written, so the test shows that both targets are looked at before the
    // first one is changed.
    fs::create_directory(folder_ / "kick_lo.bin");
    const RunResult result = run({"split", "a.rom", "-o", "kick", "--force"});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("kick_lo.bin: not a regular file"), std::string::npos) << result.err;
    EXPECT_TRUE(get("kick_hi.bin") == oldHi);

    // The folder cannot take new files: neither half appears, the old hi file stays.
    fs::remove(folder_ / "kick_lo.bin");
    fs::create_directory(folder_ / "ro");
    put("ro/kick_hi.bin", oldHi);
    const fs::perms readAndEnter = fs::perms::owner_read | fs::perms::owner_exec |
                                   fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(folder_ / "ro", readAndEnter);
    // Root is not held back by the permissions set above, so the refusal could not be brought
    // about; if the probe file can be created, the rest of the test has nothing to show.
    if (std::ofstream(folder_ / "ro" / "probe")) GTEST_SKIP() << "root writes anywhere";
    const RunResult readOnly = run({"split", "a.rom", "-o", "ro/kick", "--force"});
    // The folder becomes writable again before anything is checked, because the clean-up after the
    // test has to delete the files in it.
    fs::permissions(folder_ / "ro", readAndEnter | fs::perms::owner_write);
    EXPECT_EQ(readOnly.status, 2);
    EXPECT_TRUE(readBytes(folder_ / "ro" / "kick_hi.bin") == oldHi);
    EXPECT_FALSE(fs::exists(folder_ / "ro" / "kick_lo.bin"));
}

TEST_F(VindleRomTest, SplitReplacesBothHalvesWithForce) {
    put("a.rom", x512);
    put("kick_hi.bin", ImageBytes(64, 1));
    put("kick_lo.bin", ImageBytes(64, 2));
    // With both targets present and no --force the command is refused; the run below repeats it
    // with --force and must replace the two together.
    const RunResult refused = run({"split", "a.rom", "-o", "kick"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(get("kick_hi.bin") == ImageBytes(64, 1));
    const RunResult result = run({"split", "a.rom", "-o", "kick", "--force"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(get("kick_hi.bin") == splitHiLo(x512).hi);
    EXPECT_TRUE(get("kick_lo.bin") == splitHiLo(x512).lo);
    EXPECT_EQ(names(), (std::vector<std::string>{"a.rom", "kick_hi.bin", "kick_lo.bin"}));
}

TEST_F(VindleRomTest, FixChecksumMakesAPatchedImageOkAgain) {
    // A patch in the code of a module: the stored checksum is the old one, so the sum is wrong.
    ImageBytes patched = x512;
    // One flipped bit is enough to make the sum wrong, since the stored checksum keeps its old
    // value.
    patched[0x1234] ^= 0x40;
    put("patched.rom", patched);
    const AnalysisOutcome before = analyseImage((folder_ / "patched.rom").string());
    ASSERT_TRUE(before.succeeded());
    // The starting point has to be an image that the analysis accepts with a bad checksum. With
    // this release that works; y512 would be refused outright after the same change.
    ASSERT_EQ(before.value().verdict, ChecksumVerdict::Bad);

    const RunResult result = run({"fix-checksum", "patched.rom", "-o", "fixed.rom"});
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    const AnalysisOutcome after = analyseImage((folder_ / "fixed.rom").string());
    ASSERT_TRUE(after.succeeded()) << after.failureText();
    EXPECT_EQ(after.value().verdict, ChecksumVerdict::Ok);
    EXPECT_TRUE(get("patched.rom") == patched) << "the input is never changed";
    // Only the stored checksum word differs.
    const ImageBytes fixed = get("fixed.rom");
    for (std::size_t k = 0; k < fixed.size(); ++k) {
        // Dividing by 4 compares whole words: the stored checksum is the word 24 bytes before the
        // end, at 0x7FFE8, so the bytes 0x7FFE8 to 0x7FFEB may differ and no others. FAIL leaves
        // the test at the first wrong byte, which avoids thousands of messages.
        if (k / 4 != (k512 - 24) / 4 && fixed[k] != patched[k]) FAIL() << "byte " << k;
    }
    EXPECT_NE(result.out.find("fixed.rom: OK  Kickstart 3.1 (40.63)"), std::string::npos)
        << result.out;
}

// A ROM that is no Kickstart of the catalogue, as the free replacement ROMs are: a header
// signature, a version key no row has, no resident module the analysis would count, and a right
// ROM checksum. base is where it is mapped, as its reset address says.
ImageBytes notCatalogued(std::uint32_t base) {
    ImageBuilder builder(k512);
    builder.base(base).key({0x00, 0x29, 0x00, 0x07, 0x00, 0x29, 0x00, 0x01});
    // The base has been set by now, so the reset address fits it: 0xF80000 gives F800D2 and
    // 0xE00000 gives E000D2.
    builder.be32(4, builder.addressOf(0xD2));
    return builder.build();
}

TEST_F(VindleRomTest, AnyRomTakesAROMWithAHeaderAndARightSumAndSaysSo) {
    const ImageBytes main = notCatalogued(0xF80000);
    const ImageBytes ext = notCatalogued(0xE00000);
    // Both conditions are needed for the test to mean anything: the analysis must refuse the
    // image, and its signature and checksum must still hold.
    ASSERT_FALSE(analyseImageBytes(main).succeeded());
    ASSERT_TRUE(isSignedImage(main));
    put("main.rom", main);
    put("ext.rom", ext);
    const std::string taken =
        ": taken with --any-rom: a Kickstart header signature and a right ROM checksum, though it "
        "is no Kickstart of the catalogue\n";

    // Without --any-rom it is written and proved, but counted as refused.
    RunResult result = run({"split", "main.rom", "-o", "plain"});
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    // The option may speak up in the output only when it was given; a run without it must not
    // claim that anything was taken.
    EXPECT_EQ(result.out.find("--any-rom"), std::string::npos) << result.out;
    result = run({"split", "main.rom", "-o", "any", "--any-rom"});
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_NE(result.out.find("any_hi.bin + any_lo.bin" + taken), std::string::npos) << result.out;

    result = run({"eprom", "main.rom", "-o", "e.bin", "--chip", "27C800", "--any-rom"});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("e.bin" + taken), std::string::npos) << result.out;

    // combine refuses the 1 MB image the analysis refuses, and tells of --any-rom.
    result = run({"combine", "ext.rom", "main.rom", "-o", "one.rom"});
    EXPECT_EQ(result.status, 1);
    // The split above still wrote its files without the option, whereas combine writes nothing in
    // that case.
    EXPECT_NE(result.err.find("give --any-rom to write it all the same. Nothing written."),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(fs::exists(folder_ / "one.rom"));
    result = run({"combine", "ext.rom", "main.rom", "-o", "one.rom", "--any-rom"});
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_NE(result.out.find("one.rom" + taken), std::string::npos) << result.out;
    // The extension ROM takes the lower half of the 1 MB file and the main ROM the upper half, in
    // the order of the arguments.
    ImageBytes both = ext;
    both.insert(both.end(), main.begin(), main.end());
    EXPECT_TRUE(get("one.rom") == both);

    // Junk in the lower half has no header: --any-rom does not make it a ROM.
    put("junk.rom", ImageBytes(k512, 0x33));
    result = run({"combine", "junk.rom", "main.rom", "-o", "two.rom", "--any-rom"});
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(fs::exists(folder_ / "two.rom"));

    // fix-checksum of such a ROM counts the right sum as written.
    ImageBytes patched = main;
    // The change breaks the sum but leaves the header alone, so putting the checksum right is
    // enough to make it a signed image again. This command needs no --any-rom for that.
    patched[0x2000] ^= 0x10;
    put("patched.rom", patched);
    result = run({"fix-checksum", "patched.rom", "-o", "fixed.rom"});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("fixed.rom: its ROM checksum is right now, but it is no Kickstart of "
                              "the catalogue"),
              std::string::npos)
        << result.out;
}

// What a patcher wants is a right ROM checksum: the file is written as asked (status 0), and the
// line says that the analysis no longer takes it.
TEST_F(VindleRomTest, FixChecksumSaysWhenTheResultIsNoLongerAKnownVariant) {
    // Row "3.0 (39.106)" tells its models by the stored checksum: a new one is none of them.
    ImageBytes patched = y512;
    patched[0x1234] ^= 0x40;
    put("patched.rom", patched);
    const RunResult result = run({"fix-checksum", "patched.rom", "-o", "fixed.rom"});
    EXPECT_EQ(result.err, "");
    // Success although the line printed for the file says refused: the status reports that the
    // checksum was put right, not what the analysis thinks of the result.
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("fixed.rom: refused  Bad checksum ("), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("is no longer a known variant of its release, 3.0 (39.106), so the "
                              "analysis refuses it"),
              std::string::npos)
        << result.out;
    const ImageBytes fixed = get("fixed.rom");
    // Summed over the whole image, the stored checksum word included, a right ROM gives FFFFFFFF.
    EXPECT_EQ(romChecksum(fixed), 0xFFFFFFFFu);
}

// A release without a ROM checksum cannot show a damaged copy by its verdict: a doubled image whose
// copies differ is no switcher, so no slot of it is written. A 1 MB ROM of an extension ROM and a
// Kickstart is one image, written as it is.
TEST_F(VindleRomTest, PlainTakesNoDamagedCopyForASlotAndA1MbRomAsItIs) {
    ImageBytes none = ImageBuilder(0x40000)
                          .key(testing::catalogueKeys[cdtvExtended1_0_34_1001])
                          .base(0xF00000)
                          .modules(12)
                          .build();
    ImageBytes doubled = none;
    doubled.insert(doubled.end(), none.begin(), none.end());
    // Offset 0x50000 lies 0x10000 into the second copy, since a copy is 0x40000 bytes long. The
    // first copy stays whole.
    doubled[0x50000] ^= 0x40;
    put("doubled.rom", doubled);
    // Asks for the damaged copy, and the refusal must come from the form not being found at all.
    const RunResult slot = run({"plain", "doubled.rom", "--slot", "2", "-o", "slot.rom"});
    EXPECT_NE(slot.status, 0);
    EXPECT_NE(slot.err.find("no form of a Kickstart image found in it; nothing written"),
              std::string::npos)
        << slot.err;
    EXPECT_FALSE(fs::exists(folder_ / "slot.rom"));

    ImageBuilder builder(0x100000);
    // Both halves of 512 KB get a header of their own, with a signature and a reset address:
    // E000D2 for the lower one and F800D2 for the upper one. The call to at() moves on to the
    // upper half, so that each half holds one module. sumHalves stands last because a byte changed
    // after it would no longer be covered by the sums.
    builder.bytes(0x80000, {0x11, 0x14, 0x4E, 0xF9})
        .bytes(0x80008, {0x00, 0x00, 0xFF, 0xFF})
        .key({0x00, 0x33, 0x00, 0x01, 0x00, 0x33, 0x00, 0x01})
        .be32(4, 0xE000D2)
        .be32(0x80004, 0xF800D2)
        .module({.name = "extension.library", .idString = "extension 1.1 (20.12.2026)"})
        .at(0x80100)
        .module({.name = "exec.library", .idString = "exec 51.1 (20.12.2026)\x01"})
        .sumHalves();
    const ImageBytes rom = builder.build();
    put("rom.bin", rom);
    const RunResult plain = run({"plain", "rom.bin", "-o", "plain.rom"});
    // Written as it is; its status still speaks of what the exact analysis says of it.
    EXPECT_NE(plain.out.find("plain.rom: written and read back: the plain image of rom.bin "
                             "(already a plain image, written as it is)"),
              std::string::npos)
        << plain.err << plain.out;
    EXPECT_TRUE(get("plain.rom") == rom);
    // Two halves that both begin with a header look much like two slots, but they belong together
    // and must not be reported as a switcher.
    EXPECT_EQ(check({"rom.bin"}).out.find("switcher"), std::string::npos);
}

TEST_F(VindleRomTest, HelpListsTheChipsWithTheirSizes) {
    // The list of chips must stand in the general help as well as in that of eprom, the command
    // that needs a chip.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--help"}, {"eprom", "--help"}}) {
        const RunResult result = run(arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_NE(result.out.find("27C400 (512 kB), 27C800 (1 MB), 27C160 (2 MB), 27C322 (4 MB)"),
                  std::string::npos)
            << result.out;
    }
    const RunResult top = run({"--help"});
    for (const char* command : {"plain", "eprom", "split", "merge", "combine", "fix-checksum"})
        EXPECT_NE(top.out.find(command), std::string::npos) << command;
    EXPECT_EQ(run({"--version"}).out, "vindle-rom 1.11\n");
}

TEST_F(VindleRomTest, ANameWithALineFeedDoesNotSplitALine) {
    put("a\nb.rom", x512);
    // The input name holds a line feed and the output name an escape character. Both are valid in
    // a file name, and both would reach the messages.
    const RunResult result = run({"fix-checksum", "a\nb.rom", "-o", "out\x1b.rom"});
    EXPECT_EQ(result.status, 0) << result.err;
    // Two line feeds mean two lines of output; a name printed as it is would add more.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 2) << result.out;
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << "an escape reached the terminal";
    // The printed name is altered, the name on the disk is not: the file must exist under the
    // exact name that was asked for.
    EXPECT_TRUE(get("out\x1b.rom") == x512);
}

TEST_F(VindleRomTest, TheManualPageDocumentsEveryOptionOfEveryCommand) {
    std::string page = readText(VINDLE_ROM_MANUAL_PAGE);
    // An empty page would let the search below fail once for every command and option; stopping
    // here gives one clear failure.
    ASSERT_FALSE(page.empty());
    // In roff a dash is written \-.
    for (std::size_t at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at))
        page.erase(at, 1);
    for (const char* command : {"plain", "eprom", "split", "merge", "combine", "fix-checksum"}) {
        const RunResult help = run({command, "--help"});
        // The options are taken from the help text itself, so a new option has to enter the manual
        // page without any change to this test.
        ASSERT_EQ(help.status, 0);
        EXPECT_NE(page.find(std::string("vindle-rom ") + command), std::string::npos) << command;
        // Options are listed two blanks in: "  -o,--output OUT ..." or "  --force ...".
        std::istringstream lines(help.out);
        std::string line;
        while (std::getline(lines, line)) {
            // Lines that do not start with two blanks and a dash are headings or continued
            // descriptions and are passed over.
            if (line.rfind("  -", 0) != 0) continue;
            std::istringstream words(line);
            std::string names;
            // The first word holds all spellings of an option: "-o,--output" is split at the comma
            // into "-o" and "--output", and both are looked up. What follows the word, such as
            // OUT, plays no part.
            words >> names;
            std::istringstream each(names);
            std::string option;
            while (std::getline(each, option, ','))
                EXPECT_NE(page.find(option), std::string::npos) << command << " " << option;
        }
    }
}

}  // namespace
}  // namespace vindle
