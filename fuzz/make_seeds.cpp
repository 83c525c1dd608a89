// SPDX-License-Identifier: MIT
// Writes the fuzz targets' seeds into the folder given, one folder per target. The recipe targets
// get the recipes of fuzz/seed_corpus.h; the forms and writers get a few of them once for every
// form. The raw targets
// get the builder's images of every row with short modules, as the head and tail of the image
// (fuzz/fuzz_check.h); the JSON target names and texts with every kind of awkward byte. Nothing
// here is committed: the build runs this program, and the kept corpus grows from its seeds.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <archive.h>
#include <archive_entry.h>

#include "analysis/catalogue.h"
#include "forms/encrypted.h"
#include "forms/kickstart_disk.h"
#include "forms/recognise.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_image.h"
#include "fuzz/seed_corpus.h"
#include "sequence/analysis.h"
#include "tests/support/catalogue_keys.h"
#include "tests/support/image_builder.h"

namespace {

using namespace vindle;

using Input = std::vector<std::uint8_t>;

class SeedFolder {
public:
    explicit SeedFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    SeedFolder(const SeedFolder&) = delete;
    SeedFolder& operator=(const SeedFolder&) = delete;

    void write(const std::string& name, const std::vector<std::uint8_t>& input) {
        std::ofstream out(folder_ / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(input.data()),
                  static_cast<std::streamsize>(input.size()));
        if (!out) {
            std::fprintf(stderr, "make_seeds: cannot write %s\n", name.c_str());
            std::exit(1);
        }
        ++count_;
    }
    int count() const { return count_; }

private:
    std::filesystem::path folder_;
    int count_ = 0;
};

// The raw layout of a whole image: its first bytes up to the end of the last module, zeros, and
// its last 32 bytes, the length chosen so that the raw targets lay it out at its own size.
Input rawInput(const std::vector<std::uint8_t>& image, std::size_t headLength) {
    Input input(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(headLength));
    while (input.size() + fuzz::rawTailLength < 2 * fuzz::rawTailLength ||
           fuzz::rawImageSize(input.size() + fuzz::rawTailLength) != image.size())
        input.push_back(0);
    input.insert(input.end(), image.end() - fuzz::rawTailLength, image.end());
    return input;
}

// Images of every size and of the rows with few modules, short enough that all of them lie in the
// first 2 KB: the raw targets start from whole accepted images (and find the other rows' keys in
// the dictionary).
void writeRawSeeds(SeedFolder& analysis, SeedFolder& structure) {
    constexpr std::size_t sizes[] = {imageSize256K, imageSize512K, imageSize1M};
    constexpr std::uint32_t bases[] = {0xF80000, 0xFC0000, 0xF00000, 0xE00000};
    constexpr std::size_t firstModule = 0x40;
    constexpr std::uint32_t moduleLength = 0x38;
    for (const std::size_t size : sizes) {
        for (unsigned row = 0; row <= testing::catalogueKeys.size(); ++row) {
            const bool known = row < testing::catalogueKeys.size();
            const unsigned count = known ? catalogueEntry(row).expectedModules : 8;
            if (count == 0 || firstModule + count * moduleLength + fuzz::rawTailLength > 2048)
                continue;
            for (const std::uint32_t base : bases) {
                testing::ImageBuilder builder(size);
                builder.base(base).footer().at(firstModule);
                if (known) builder.key(testing::catalogueKeys[row]);
                for (unsigned k = 0; k < count; ++k) {
                    char name[16];
                    char idString[24];
                    std::snprintf(name, sizeof name, "m%02u.library", k + 1);
                    std::snprintf(idString, sizeof idString, "m%02u 40.1 (1.5.93)", k + 1);
                    builder.module({.name = name, .idString = idString, .length = moduleLength});
                }
                const std::vector<std::uint8_t> image = builder.build();
                if (!analyseImageBytes(image).succeeded()) continue;
                const Input input = rawInput(image, builder.cursor());
                const std::string name = std::to_string(size >> 10) + "k-row" +
                                         std::to_string(row) + "-" + std::to_string(base >> 16);
                analysis.write(name, input);
                structure.write(name, input);
                break;
            }
        }
    }
    // The boot scan also reads what the analysis refuses: two ROMs in 1 MB, odd tags, no header.
    testing::ImageBuilder split(imageSize1M);
    split.modules(4).at(0x80100).modules(4).sumHalves();
    structure.write("1m-halves", rawInput(split.build(), 0x600));
    Input input(64, 0);
    input[0] = 0x4A;
    input[1] = 0xFC;
    structure.write("match-word", input);
}

// The first recipe seeds again, each followed by one byte that picks a form (a trailing partial
// patch: the recipe leaves it alone).
void writeFormSeeds(SeedFolder& seeds, const std::vector<Input>& recipes) {
    for (std::size_t k = 0; k < recipes.size(); ++k) {
        for (std::size_t form = 0; form < formTable.size(); ++form) {
            Input input = recipes[k];
            input.push_back(static_cast<std::uint8_t>(form));
            seeds.write("recipe" + std::to_string(k) + "-" + std::string(formTable[form].name),
                        input);
        }
    }
}

void writeEncryptedSeeds(SeedFolder& seeds) {
    Input input(encryptedHeader.begin(), encryptedHeader.end());
    for (unsigned k = 0; k < 53; ++k)
        input.push_back(static_cast<std::uint8_t>(k * 37 + 11));
    seeds.write("encrypted-header", input);
    input.assign(kickstartDiskMark.begin(), kickstartDiskMark.end());
    input.resize(64, 0);
    input.back() = 0x80;  // the raw layout
    seeds.write("kickstart-disk-mark", input);
}

void writeDatSeeds(SeedFolder& seeds) {
    const std::string_view dats[] = {
        R"(<?xml version="1.0"?>
<!DOCTYPE datafile>
<datafile>
  <header><name>Kickstarts</name><description>Kickstarts</description></header>
  <game name="Kickstart 3.1">
    <description>Kickstart 3.1 (40.63)</description>
    <rom name="kick40063.rom" size="524288" crc="1234abcd" md5="0123456789abcdef0123456789abcdef" sha1="00112233445566778899aabbccddeeff00112233"/>
    <rom name="kick40063.hi" size="262144" crc="00000000" status="baddump"/>
    <rom name="missing.rom" size="262144" status="nodump"/>
  </game>
</datafile>
)",
        R"(<datafile><machine name="m"><rom name="a" crc="DEADBEEF" status="verified"/></machine></datafile>)",
        R"(<datafile><game name="g"><rom name="b" size="x"/></game></datafile>)",
        R"(<!DOCTYPE d [<!ENTITY e "e">]><datafile>&e;</datafile>)",
        R"(<datafile><header><name/></header><game><rom name="c" sha1="0123456789ABCDEF0123456789abcdef01234567"/></game></datafile>)",
    };
    unsigned k = 0;
    for (const std::string_view dat : dats) {
        seeds.write("dat" + std::to_string(k++), Input(dat.begin(), dat.end()));
    }
}

// An archive made by libarchive: a zip of the entries, or one entry gzipped.
Input archiveOf(bool zip, const std::vector<std::pair<std::string, Input>>& entries) {
    Input buffer(std::size_t{1} << 20);
    std::size_t used = 0;
    archive* made = archive_write_new();
    if (zip) {
        archive_write_set_format_zip(made);
    } else {
        archive_write_add_filter_gzip(made);
        archive_write_set_format_raw(made);
    }
    bool written = archive_write_open_memory(made, buffer.data(), buffer.size(), &used) == 0;
    for (const auto& [name, bytes] : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        written = written && archive_write_header(made, entry) == 0 &&
                  archive_write_data(made, bytes.data(), bytes.size()) ==
                      static_cast<la_ssize_t>(bytes.size());
        archive_entry_free(entry);
    }
    written = archive_write_close(made) == 0 && written;
    archive_write_free(made);
    if (!written) {
        std::fprintf(stderr, "make_seeds: cannot make an archive\n");
        std::exit(1);
    }
    buffer.resize(used);
    return buffer;
}

// Archives holding an accepted image and a file of no image size, as a zip and gzipped.
void writeArchiveSeeds(SeedFolder& seeds) {
    const std::vector<std::uint8_t> image = testing::acceptedImage(imageSize256K);
    const Input kick(image.begin(), image.end());
    const std::string note = "Kickstart 1.2\n";
    const Input text(note.begin(), note.end());
    seeds.write("zip", archiveOf(true, {{"readme.txt", text}, {"kick12.rom", kick}}));
    seeds.write("gzip", archiveOf(false, {{"kick12.rom", kick}}));
}

void writeTextSeeds(SeedFolder& seeds) {
    const std::string_view texts[] = {
        "kick.rom",
        "Kickstart 3.1 (40.63).rom",
        "exec 40.10 (15.7.93)\r\n",
        "kick\n.rom",
        "a\033[31m.rom",
        "it's a rom",
        "\x9b"
        "2J",
        "caf\xc3\xa9.rom",
        "caf\xe9.rom",
        "\xc2\x85next line",
        "\xed\xa0\x80surrogate",
        "\xf4\x90\x80\x80past",
        "\xe2\x82",
        "tab\there \\ back\\slash \"quoted\"",
        "\x7f\x01\x1f",
        "\xef\xbf\xbd",
        "\xf0\x9f\x98\x80 four bytes",
    };
    unsigned k = 0;
    for (const std::string_view text : texts) {
        seeds.write("text" + std::to_string(k++), Input(text.begin(), text.end()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    SeedFolder seeds(folder / "recipe_analysis");
    SeedFolder rawAnalysis(folder / "raw_analysis");
    SeedFolder structure(folder / "structure");
    SeedFolder forms(folder / "forms");
    SeedFolder writers(folder / "writers");
    SeedFolder texts(folder / "json_text");
    SeedFolder archives(folder / "archive");
    SeedFolder dats(folder / "dat_file");
    std::vector<Input> formRecipes;
    for (const fuzz::Seed& seed : fuzz::seedCorpus()) {
        seeds.write(seed.name, seed.input);
        writers.write(seed.name, seed.input);
        // The undamaged images of a few rows: a 1.4 pre-release, 3.1, a CDTV extended ROM and
        // a custom 1 MB Kickstart.
        static const std::regex plain("[0-9]+[km]-row(8|25|30|50)-base[0-9]+");
        if (std::regex_match(seed.name, plain)) formRecipes.push_back(seed.input);
    }
    writeFormSeeds(forms, formRecipes);
    writeFormSeeds(writers, formRecipes);
    writeEncryptedSeeds(forms);
    writeRawSeeds(rawAnalysis, structure);
    writeTextSeeds(texts);
    writeArchiveSeeds(archives);
    writeDatSeeds(dats);
    for (const SeedFolder* written :
         {&seeds, &rawAnalysis, &structure, &forms, &writers, &texts, &archives, &dats}) {
        if (written->count() == 0) {
            std::fprintf(stderr, "make_seeds: a target without seeds\n");
            return 1;
        }
    }
    std::printf(
        "make_seeds: %d recipe, %d raw, %d structure, %d forms, %d writers, %d text, "
        "%d archive, %d DAT seeds\n",
        seeds.count(), rawAnalysis.count(), structure.count(), forms.count(), writers.count(),
        texts.count(), archives.count(), dats.count());
    return 0;
}
