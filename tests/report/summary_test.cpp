// SPDX-License-Identifier: MIT
#include "report/summary.h"

#include <gtest/gtest.h>

namespace vindle {
namespace {

// Summary texts are composed from table rows and compared whole, down to the spaces and CR LF
// pairs. Each row supplies the size, the catalogue entry built by this helper, the checksum
// verdict and the module count; both strings of the returned summary are then checked.
CatalogueEntry entry(std::string_view label, std::string_view model, int year,
                     std::string_view annotation) {
    CatalogueEntry e;
    e.versionLabel = label;
    e.model = model;
    e.year = year;
    e.annotation = annotation;
    return e;
}

TEST(Summary, ComposesBothFormsAndTheModulesLine) {
    struct Case {
        bool isExtended;
        std::uint32_t size;
        CatalogueEntry entry;
        const char* verdict;
        std::size_t count;
        std::string text;
    };
    // The verdict comes without its closing bracket, which the composer adds. In the normal form
    // the size is in units of 1024 bytes, so 0x40000 prints 256 kB, and an empty annotation still
    // leaves the space after the year. The custom form prints 1 MB even for a size of 0x80000 and
    // drops the annotation too, as "(x)" shows.
    const Case cases[] = {
        {false, 0x80000, entry("3.1 (40.63)", "500/600/2000", 1993, ""), "OK (9FDEEEF6", 43,
         "Kickstart 3.1 (40.63) for Amiga 500/600/2000\r\nSize: 512 kB\r\nYear: 1993 \r\n"
         "Checksum: OK (9FDEEEF6)\r\nResident modules: 43\r\n\r\n"},
        {false, 0x40000,
         entry("1.3 (34.5)", "500/1000/2000", 1988, "(hack Guardian 1.2 antivirus RAM)"),
         "BAD (524A9693", 22,
         "Kickstart 1.3 (34.5) for Amiga 500/1000/2000\r\nSize: 256 kB\r\n"
         "Year: 1988 (hack Guardian 1.2 antivirus RAM)\r\nChecksum: BAD (524A9693)\r\n"
         "Resident modules: 22\r\n\r\n"},
        // 1 MB: the custom form, whatever the row says of model and year.
        {true, 0x80000, entry("unknown version", "", 0, ""), "BAD (00000000", 7,
         "Custom Kickstart unknown version\r\nSize: 1 MB\r\nYear: ----\r\n"
         "Checksum: BAD (00000000)\r\nResident modules: 7\r\n\r\n"},
        {true, 0x100000, entry("", "CDTV", 1992, "(x)"), "NONE (00000001", 70,
         "Custom Kickstart \r\nSize: 1 MB\r\nYear: ----\r\nChecksum: NONE (00000001)\r\n"
         "Resident modules: 70\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Summary summary = composeSummary(c.isExtended, c.size, c.entry, c.verdict, c.count);
        EXPECT_EQ(summary.summaryText, c.text);
        // The modules line is the tail of the summary text again, including the blank line that
        // ends it.
        EXPECT_EQ(summary.modulesLine, "Resident modules: " + std::to_string(c.count) + "\r\n\r\n");
    }
}

}  // namespace
}  // namespace vindle
