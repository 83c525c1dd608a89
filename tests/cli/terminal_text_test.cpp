// SPDX-License-Identifier: MIT
// Names and image texts on their way to a terminal: quoted or escaped so that they can neither
// split a line nor drive the terminal, and still name the same file.
#include "cli/terminal_text.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/text_line.h"
#include "report/report.h"
#include "sequence/analysis.h"
#include "tests/support/image_builder.h"

namespace vindle::cli {
namespace {

struct NameCase {
    std::string name;
    std::string shown;
};

// As GNU ls shows them with --quoting-style=shell-escape in a UTF-8 locale.
const std::vector<NameCase> nameCases = {
    {"kick.rom", "kick.rom"},
    {"with space & $dollar.rom", "with space & $dollar.rom"},  // no control character: as it is
    {"it's.rom", "it's.rom"},
    {"caf\xC3\xA9.rom", "caf\xC3\xA9.rom"},
    {"kick\n.rom", "'kick'$'\\n''.rom'"},
    {"\nb", "''$'\\n''b'"},
    {"a\n", "'a'$'\\n'"},
    {"\n\t", "''$'\\n\\t'"},
    {"a\x1B[31mred", "'a'$'\\033''[31mred'"},
    {"x\x7F", "'x'$'\\177'"},
    {"\a\b\f\r\v", "''$'\\a\\b\\f\\r\\v'"},
    {"bad\xFFname", "'bad'$'\\377''name'"},
    {"c1\xC2\x9Bx", "'c1'$'\\302\\233''x'"},  // U+009B, the CSI of the C1 set
    {"caf\xC3\xA9\x01", "'caf\xC3\xA9'$'\\001'"},
    {"\x01'", "''$'\\001'\\'''"},
    {"q'\x01'q", "'q'\\'''$'\\001'\\''q'"},
    {"x'\ny", "'x'\\'''$'\\n''y'"},
    // Not UTF-8: an overlong slash, a surrogate, a value past U+10FFFF, a sequence cut short.
    {"\xC0\xAF", "''$'\\300\\257'"},
    {"\xED\xA0\x80", "''$'\\355\\240\\200'"},
    {"\xF4\x90\x80\x80", "''$'\\364\\220\\200\\200'"},
    {"end\xE2\x82", "'end'$'\\342\\202'"},
};

TEST(QuotedName, QuotesNamesWithControlCharactersAsLsDoes) {
    for (const NameCase& c : nameCases) {
        EXPECT_EQ(quotedName(c.name), c.shown) << c.shown;
    }
}

// What the shell makes of a quoted name is the name itself: pasted into a command it names the
// same file.
TEST(QuotedName, TheShellReadsBackTheExactName) {
    for (const NameCase& c : nameCases) {
        if (c.shown == c.name) continue;
        const std::string command = "printf %s " + quotedName(c.name);
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(pipeEnds[1], STDOUT_FILENO);
            ::close(pipeEnds[0]);
            ::execl("/bin/bash", "bash", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipeEnds[1]);
        std::string read;
        char buffer[256];
        for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            read.append(buffer, static_cast<std::size_t>(n));
        ::close(pipeEnds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_EQ(read, c.name) << c.shown;
    }
}

TEST(Utf8, TellsWellFormedTextFromBytes) {
    EXPECT_TRUE(isValidUtf8(""));
    EXPECT_TRUE(isValidUtf8("kick.rom"));
    EXPECT_TRUE(isValidUtf8("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF"));
    for (const char* bytes : {"\xFF", "\x80", "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80",
                              "\xED\xA0\x80", "\xF0\x80\x80\x80", "\xF4\x90\x80\x80",
                              "\xF5\x80\x80\x80", "\xC3", "\xE2\x82", "a\xC3(b"}) {
        EXPECT_FALSE(isValidUtf8(bytes)) << ::testing::PrintToString(std::string(bytes));
    }
}

TEST(EscapedControlBytes, ShowsC0DeleteAndC1AsEscapes) {
    EXPECT_EQ(escapedControlBytes("exec 40.10 (15.7.93)"), "exec 40.10 (15.7.93)");
    EXPECT_EQ(escapedControlBytes("\x1B]0;title\a"), "\\033]0;title\\a");
    EXPECT_EQ(escapedControlBytes("\x9B"
                                  "0;33mred\r\n\x7F"),
              "\\2330;33mred\\r\\n\\177");
    // Printable ISO-8859-1 stays.
    EXPECT_EQ(escapedControlBytes("\xA9 2024 \xABq\xBB"), "\xA9 2024 \xABq\xBB");
}

TEST(TerminalReport, KeepsTheReportsLineEndsAndEscapesWhatIsInsideTheLines) {
    // A patched ROM's ID string with a console escape sequence, a bell and a line break of its own.
    const std::string id =
        "\x9B"
        "0;33m\aguard 1.2\r\n\x9B"
        "0m";
    AnalysisResult result;
    result.summaryText = "Kickstart 1.2 (33.180) for Amiga 500/1000/2000\r\nSize: 256 kB\r\n";
    ResidentModule module;
    module.address = 0xFC0100;
    module.name = "exec.library";
    module.idString = id;
    result.modules.push_back(module);
    module.name = "plain.library";
    module.idString = "plain 33.1";
    result.modules.push_back(module);

    const std::string expected =
        result.summaryText + composeModuleLine(0, result.modules[0]).substr(0, 46) +
        "\\2330;33m\\aguard 1.2\\r\\n\\2330m\r\n" + composeModuleLine(1, result.modules[1]);
    EXPECT_EQ(terminalReport(result), expected);
}

}  // namespace
}  // namespace vindle::cli
