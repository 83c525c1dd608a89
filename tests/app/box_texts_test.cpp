// SPDX-License-Identifier: MIT
// Every text the two boxes of the window can show, shown whole: an image of every catalogue row
// and of every variant its rules tell apart, both 1 MB forms, the failures with the longest lines,
// and the longest module details, each opened in the real window and measured in its real box.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QTest>

#include "analysis/catalogue.h"
#include "app/box_texts.h"
#include "app/main_window.h"
#include "app/window_layout.h"
#include "modules/module_details.h"
#include "sequence/analysis.h"
#include "tests/app/fake_dialogs.h"
#include "tests/support/catalogue_keys.h"
#include "tests/support/image_builder.h"

namespace vindle {
namespace {

using testing::catalogueKeys;
using testing::ChecksumFix;
using testing::FakeDialogs;
using testing::ImageBuilder;

using FourBytes = std::array<std::uint8_t, 4>;
constexpr FourBytes standardSignature{0x11, 0x14, 0x4E, 0xF9};
// Each release that uses this signature also sets its base to low. The layout test lists these
// bytes as ExceptionOnly, so the two belong together when a case is added.
constexpr FourBytes exceptionSignature{0x11, 0x16, 0x4E, 0xF9};
constexpr FourBytes standardMark{0x00, 0x00, 0xFF, 0xFF};

// One release as an image: its row, the stored checksum that picks its variant, the header bytes
// of a patched variant, the image size and base it must have, and its number of modules (0: the
// row's own).
struct Release {
    unsigned row = 0;
    // Used by the releases that name no checksum of their own. A variant rule is tried with its
    // own value in releases().
    std::uint32_t stored = 0x12345678;
    unsigned modules = 0;
    FourBytes signature = standardSignature;
    FourBytes mark = standardMark;
    std::size_t size = 0x80000;
    // Zero is no address here: releaseImage() then leaves the base that ImageBuilder has by
    // itself.
    std::uint32_t base = 0;
};

constexpr std::size_t k256 = 0x40000;
constexpr std::uint8_t matchWord[] = {0x4A, 0xFC};
constexpr std::uint32_t low = 0x200000;

// Rows without a variant rule, once each; then every case of every variant rule.
const std::vector<Release>& releases() {
    // The list is built once, on the first call, by a lambda run on the spot. Later calls get the
    // same vector, so the returned reference stays valid for the rest of the run.
    static const std::vector<Release> all = [] {
        std::vector<Release> list;
        for (unsigned row : {0u, 1u, 3u, 6u}) {
            list.push_back({.row = row, .size = k256});
        }
        for (unsigned row :
             {7u, 9u, 12u, 13u, 17u, 18u, 19u, 20u, 23u, 25u, 28u, 29u, 34u, 35u, 40u, 47u, 49u}) {
            list.push_back({.row = row});
        }
        for (unsigned row : {8u, 10u, 14u}) {
            list.push_back({.row = row, .base = low});
        }
        for (unsigned row : {30u, 31u, 43u, 44u}) {
            list.push_back({.row = row, .size = k256, .base = 0xF00000});
        }
        list.push_back({.row = cd32Extended3_1_40_60, .base = 0xE00000});

        // Fills in the row for all cases of one rule, so that they need not repeat it. The loop
        // takes each Release by value because the elements of an initializer_list are const.
        const auto add = [&list](unsigned row, std::initializer_list<Release> cases) {
            for (Release release : cases) {
                release.row = row;
                list.push_back(release);
            }
        };
        add(2, {{.stored = 0x3A284FF8, .size = k256}, {.stored = 0xCA71F279, .size = k256}});
        // The stored checksum alone does not tell these three apart. The first two share checksum
        // and module count and differ in the mark; the third has another mark and 22 modules
        // instead of 23.
        add(4,
            {{.stored = 0x56F2E2A6, .modules = 23, .size = k256},
             {.stored = 0x56F2E2A6, .modules = 23, .mark = {0xA1, 0xE5, 0xD6, 0xDA}, .size = k256},
             {.stored = 0x56F2E2A6,
              .modules = 22,
              .mark = {0x11, 0x16, 0x78, 0x83},
              .size = k256}});
        // 0x15267DB3 comes twice: with the standard mark it goes with 24 modules, with the other
        // mark with 23. Checksum, mark and count have to be changed together, or the image may be
        // refused instead of summarised.
        add(5,
            {{.stored = 0x15267DB3, .modules = 24, .size = k256},
             {.stored = 0x150B7DB3, .modules = 24, .size = k256},
             {.stored = 0x524A9693, .modules = 22, .mark = {0xD6, 0x8A, 0x3D, 0xCA}, .size = k256},
             {.stored = 0x15267DB3,
              .modules = 23,
              .mark = {0xD6, 0x8A, 0x3D, 0xCA},
              .size = k256}});
        add(11, {{.stored = 0xECEED72A}, {.stored = 0x3FF72879}});
        add(15, {{.stored = 0x000B927C, .modules = 40},
                 {.stored = 0x54876DAB, .modules = 42},
                 {.stored = 0x73B3210E, .modules = 40, .base = low}});
        add(16, {{.stored = 0x2A0F15A9, .base = low}, {.stored = 0xE66F399A, .base = low}});
        add(21, {{.stored = 0x8B56E930, .modules = 43}, {.stored = 0x3E3BB5E7, .modules = 42}});
        add(22, {{.stored = 0x97DC36A2}, {.stored = 0xF90A56C0}});
        add(24,
            {{.stored = 0x89D49334, .modules = 43, .signature = exceptionSignature, .base = low},
             {.stored = 0x0CC4ABE0, .modules = 42}});
        add(26,
            {{.stored = 0xAE733766, .modules = 43, .signature = exceptionSignature, .base = low},
             {.stored = 0xDB4247E0, .modules = 43, .signature = exceptionSignature, .base = low},
             {.stored = 0x87BA7A3E, .modules = 43},
             {.stored = 0x8F4C0C67, .modules = 42},
             {.stored = 0x45C3145E, .modules = 42},
             {.stored = 0x44C3115E, .modules = 42}});
        add(27,
            {{.stored = 0x356714E3, .modules = 43, .signature = exceptionSignature, .base = low},
             {.stored = 0xA580A2DE, .modules = 42},
             {.stored = 0x4E5728D3, .modules = 42},
             {.stored = 0x47BCEC13, .modules = 43},
             {.stored = 0xE20F9194, .modules = 42},
             {.stored = 0x960F9194, .modules = 42}});
        add(32, {{.stored = 0x7AB01A03, .size = k256, .base = 0xF00000},
                 {.stored = 0x94FEF2C2, .size = k256, .base = 0xF00000}});
        add(36, {{.stored = 0x6A726C2D, .modules = 43},
                 {.stored = 0x74E824A9, .modules = 43},
                 {.stored = 0xBB82B9EA, .modules = 42},
                 {.stored = 0xE6DA4C32, .modules = 42},
                 {.stored = 0x5F78EA6C, .modules = 42}});
        add(37, {{.stored = 0x384B9020, .modules = 43},
                 {.stored = 0x86577700, .modules = 43},
                 {.stored = 0xE6F41CEE, .modules = 42},
                 {.stored = 0x487E030C, .modules = 42},
                 {.stored = 0xA2358473, .modules = 43}});
        add(38, {{.stored = 0x74E214A2, .modules = 43},
                 {.stored = 0xBB7FA9E3, .modules = 42},
                 {.stored = 0xE6D43C2B, .modules = 42}});
        add(39, {{.stored = 0x40DC9858, .modules = 43},
                 {.stored = 0x4B5250D4, .modules = 43},
                 {.stored = 0x91F7E605, .modules = 42},
                 {.stored = 0xBD187881, .modules = 42},
                 {.stored = 0x36B716BB, .modules = 43}});
        // The counts belong to the single variants, not to the row: here they are 43, 42 and, for
        // 0x92E13716, 37. Leaving one out would fall back to the row's expectedModules.
        add(41, {{.stored = 0x40674914, .modules = 43},
                 {.stored = 0xBE662BCF, .modules = 43},
                 {.stored = 0xBBDE2B17, .modules = 43},
                 {.stored = 0x39DD0DD3, .modules = 43},
                 {.stored = 0x92E13716, .modules = 37},
                 {.stored = 0xDD0F876A, .modules = 42},
                 {.stored = 0x1A9EF24E, .modules = 42},
                 {.stored = 0xDB4414D3, .modules = 42},
                 {.stored = 0x48415049, .modules = 42},
                 {.stored = 0x223EDFAC, .modules = 43}});
        add(42, {{.stored = 0x035D98F3, .modules = 45},
                 {.stored = 0xE3B7D1D5, .modules = 45},
                 {.stored = 0x2A977A67, .modules = 44},
                 {.stored = 0x6D8C7641, .modules = 44},
                 {.stored = 0xD3D65F45, .modules = 45}});
        add(45, {{.stored = 0x4DB45B1A, .modules = 43},
                 {.stored = 0x95A124D9, .modules = 43},
                 {.stored = 0xDB22DCC3, .modules = 42},
                 {.stored = 0x288F19C4, .modules = 42},
                 {.stored = 0xE46E466D, .modules = 43}});
        add(46, {{.stored = 0x4CB8FDD9, .modules = 45},
                 {.stored = 0x7A47FC4D, .modules = 45},
                 {.stored = 0x4F2D267C, .modules = 44},
                 {.stored = 0xAF55C477, .modules = 44},
                 {.stored = 0x96727F60, .modules = 45}});
        add(48,
            {{.stored = 0xB6B3E987, .modules = 43, .signature = exceptionSignature, .base = low},
             {.stored = 0x87F7C4FC, .modules = 42}});
        return list;
    }();
    return all;
}

// Builds the image of one release so that the analysis accepts it as that row and variant. The
// image is built anew with another filler word in the header until its last 32 bytes hold no
// accidental match word.
std::vector<std::uint8_t> releaseImage(const Release& release) {
    const unsigned modules =
        release.modules != 0 ? release.modules : catalogueEntry(release.row).expectedModules;
    for (std::uint8_t spare = 0;; ++spare) {
        ImageBuilder builder(release.size);
        // The chain writes the header first: key, signature, mark, stored checksum and the filler
        // word at offset 4. With spare = 2 the filler is 0x02020202. It changes the sum over the
        // image, and with it the correcting word near the end.
        builder.key(catalogueKeys[release.row])
            .signature(release.signature)
            .mark(release.mark)
            .storedChecksum(release.stored)
            .be32(4, spare * 0x01010101u);
        // The base has to be set before the addresses below are asked for, because the tag of the
        // CD32 extended ROM stores absolute addresses.
        if (release.base != 0) {
            builder.base(release.base);
        }
        // Counts the modules placed by hand, so that the total still comes to the number the
        // release needs.
        unsigned built = 0;
        if (release.row == cd32Extended3_1_40_60) {
            // The key of the CD32 extended ROM is the start of its first resident tag, at 16.
            const std::uint32_t text = builder.addressOf(0x60);
            // The eight-byte key starts at offset 12, so this tag at 16 shares the key's last four
            // bytes: the match word and the upper half of the tag's own address. That ties the key
            // to the base 0xE00000. One string at 0x60 serves as name, version and init address.
            builder.text(0x60, "cd32.extended")
                .tag(16, {.startAddress = builder.addressOf(16),
                          .continueAddress = builder.addressOf(0x100),
                          .nameAddress = text,
                          .versionAddress = text,
                          .initAddress = text,
                          .type = 8});
            built = 1;
        }
        // For the CD32 extended ROM one module less is added, as its tag at 16 already counts as
        // one.
        builder.modules(modules - built);
        // The releases without a valid ROM checksum show NONE, the widest verdict.
        if (catalogueEntry(release.row).noChecksum) {
            // The verdict takes OK before NONE, so a right sum would show OK even for a row that
            // is marked as having no checksum. Only a wrong sum brings out the wider text.
            builder.checksum(ChecksumFix::Wrong);
        }
        std::vector<std::uint8_t> image = builder.build();
        // The word that makes the sum right must not read as a tag's match word; another spare
        // byte in the header changes it.
        const auto end = image.end();
        // std::search returns its end iterator when nothing is found, so equality means that the
        // image can be used. It compares at every byte offset, odd ones included. The window of 32
        // bytes also covers the stored checksum, which starts 24 bytes before the end.
        if (std::search(end - 32, end, std::begin(matchWord), std::end(matchWord)) == end) {
            return image;
        }
    }
}

QString qPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// Turns text of the analysis into the form the labels hold: each byte becomes the Latin-1
// character of the same value, and CR LF becomes a single line feed. A CR or LF that stands alone
// is kept.
QString shown(std::string_view text) {
    QString result = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return result;
}

// The room a text takes in a label's box, laid out as the label lays it out.
QSize needed(const QLabel* label, const QString& text, bool wrap) {
    // The label's own font is used, so the result follows the scaled window. The rectangle has the
    // label's width, where wrapped text breaks, and a height of 65,536 px that leaves the text
    // room to grow. Without wrapping the result can be wider than the rectangle, which is how a
    // line that is too long is noticed.
    const QFontMetrics metrics(label->font());
    const int flags = Qt::AlignLeft | Qt::AlignTop | (wrap ? Qt::TextWordWrap : 0);
    return metrics.boundingRect(QRect(0, 0, label->width(), 0x10000), flags, text).size();
}

}  // namespace

class BoxTextsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds these four by their names. The data function gives global rows, so every test
    // function runs once for each font size; init() and cleanup() go around each of these runs,
    // while initTestCase() runs once.
    void initTestCase_data();
    void initTestCase();
    void init();
    void cleanup();

    void everySummaryIsShownWhole();
    void longestFailuresAreShownWhole();
    void longestModuleDetailsAreShownWhole();
    void theFactorIsTheSmallestAtWhichEveryTextFits();
    void theFontIsTheDesktopsAtEightPointsAtTheLeast();
    void controlBytesAreDrawnOrEscaped_data();
    void controlBytesAreDrawnOrEscaped();

private:
    // Controls are found by object name at any depth below the window. An unknown name gives a
    // null pointer, which the callers use without a check, so the names here have to follow those
    // in MainWindow.
    QLabel* label(const char* name) const {
        return window_->findChild<QLabel*>(QLatin1String(name));
    }
    QPushButton* button(const char* name) const {
        return window_->findChild<QPushButton*>(QLatin1String(name));
    }
    // The answer is queued before the click because the click is handled before mouseClick()
    // returns: the window asks for a file and takes this path. Callers can therefore look at the
    // window's state right after open().
    void open(const std::string& path) {
        dialogs_->answers.push_back(qPath(path));
        QTest::mouseClick(button("openButton"), Qt::LeftButton);
    }
    // Checks that the box shows text whole: the same text, every line on one line of the box
    // (wrapping allowed only where allowWrap), all lines inside its height.
    void checkShownWhole(const char* box, const QString& text, bool allowWrap, const QString& what);

    // Declared before window_, which is built with a reference to it. Members are destroyed in
    // reverse order, so the window goes first.
    std::unique_ptr<FakeDialogs> dialogs_;
    std::unique_ptr<MainWindow> window_;
    // Faults are collected rather than failing at once, so that one run names every text that does
    // not fit. A test has to check at its end that the list is empty, or its faults go unnoticed.
    QStringList faults_;
    // This and widestText_ feed the log line of everySummaryIsShownWhole(); no check rests on
    // them.
    int widestLine_ = 0;
    QString widestText_;
};

// Every test runs with the desktop's font at each of these sizes, in the fonts this machine has.
void BoxTextsTest::initTestCase_data() {
    QTest::addColumn<int>("points");
    for (const int points : {8, 9, 10}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 pt").arg(points))) << points;
    }
}

void BoxTextsTest::initTestCase() {
    // cleanup() destroys the window after each run. Without this, the closing of the last window
    // could ask the application to quit in the middle of the tests.
    QApplication::setQuitOnLastWindowClosed(false);
}

void BoxTextsTest::init() {
    QFETCH_GLOBAL(int, points);
    // The application font has to be changed before the window is made, since the window takes its
    // font and scale from it. Only the size changes; the family stays the one of this machine.
    QFont desktop = QApplication::font();
    desktop.setPointSize(points);
    QApplication::setFont(desktop);
    dialogs_ = std::make_unique<FakeDialogs>();
    window_ = std::make_unique<MainWindow>(*dialogs_);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    faults_.clear();
}

void BoxTextsTest::cleanup() {
    // The window goes before the dialogs it was given a reference to.
    window_.reset();
    dialogs_.reset();
}

void BoxTextsTest::checkShownWhole(const char* box, const QString& text, bool allowWrap,
                                   const QString& what) {
    const QLabel* shownIn = label(box);
    // If the box holds another text, measuring the expected one would say nothing about what is on
    // screen, so the check ends here with a single fault.
    if (shownIn->text() != text) {
        faults_ << QStringLiteral("%1: shows [%2], not [%3]").arg(what, shownIn->text(), text);
        return;
    }
    const QFontMetrics metrics(shownIn->font());
    // The text is split into lines as measuredText() gives it, so that a line feed at the end does
    // not count as one more line. Each line is measured alone, which lets the fault name the line
    // that is too wide. A line exactly as wide as the box still fits.
    for (const QString& line : measuredText(text).split(QLatin1Char('\n'))) {
        const int width = metrics.horizontalAdvance(line);
        if (width > widestLine_ && QLatin1String(box) == QLatin1String("infoText")) {
            widestLine_ = width;
            widestText_ = line;
        }
        if (!allowWrap && width > shownIn->width()) {
            faults_ << QStringLiteral("%1: line [%2] is %3 px wide, the box %4")
                           .arg(what, line)
                           .arg(width)
                           .arg(shownIn->width());
        }
    }
    // The whole text is measured again as a block. This finds what the loop above cannot: too many
    // lines for the height of the box.
    const QSize size = needed(shownIn, measuredText(text), allowWrap);
    if (size.width() > shownIn->width() || size.height() > shownIn->height()) {
        faults_ << QStringLiteral("%1: needs %2 x %3 px, the box is %4 x %5")
                       .arg(what)
                       .arg(size.width())
                       .arg(size.height())
                       .arg(shownIn->width())
                       .arg(shownIn->height());
    }
    // What is shown whole needs no tooltip of its own; the information box's names the file.
    const QString toolTip = QLatin1String(box) == QLatin1String("infoText")
                                ? informationToolTip(qPath(window_->pathBuffer()))
                                : QString();
    // For the module details the expected tooltip is a null QString, which Qt compares equal to an
    // empty one.
    if (shownIn->toolTip() != toolTip) {
        faults_ << QStringLiteral("%1: a tooltip where the box shows all").arg(what);
    }
}

// Opens each image in the window and compares the box with a separate analysis of the same file.
// The wording is thus not tested here, only that the window shows it unchanged and whole.
void BoxTextsTest::everySummaryIsShownWhole() {
    struct Opened {
        QString name;
        std::vector<std::uint8_t> image;
    };
    std::vector<Opened> images;
    for (const Release& release : releases()) {
        // The name identifies an image in the fault list. The checksum is padded to eight hex
        // digits, so 0x000B927C reads 000b927c.
        images.push_back({QStringLiteral("row %1, stored %2")
                              .arg(release.row)
                              .arg(release.stored, 8, 16, QLatin1Char('0')),
                          releaseImage(release)});
    }
    // Both 1 MB forms: a custom Kickstart of every known row, and of none.
    for (unsigned row = 0; row < catalogueRowCount; ++row) {
        ImageBuilder builder(0x100000);
        // Two modules here and one more at the end make three; the row handled below gets a fourth
        // between them.
        builder.key(catalogueKeys[row]).modules(2);
        if (row == cd32Extended3_1_40_60) {
            // Its key reads as a tag in the upper half; a module that ends past it hides it.
            builder.module({.length = 0x80040 - static_cast<std::uint32_t>(builder.cursor())});
        }
        images.push_back({QStringLiteral("1 MB, row %1").arg(row), builder.modules(1).build()});
    }
    images.push_back(
        {QStringLiteral("1 MB, unknown"), ImageBuilder(0x100000)
                                              .key({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0})
                                              .modules(3)
                                              .build()});

    // A set, so that the variants of one row count once.
    QSet<unsigned> rows;
    for (const Opened& opened : images) {
        // Every image is written under the same name, so the path in the tooltip stays the same.
        // The analysis made here gives the expected text; open() then lets the window do its own.
        const std::string path = testing::writeTempFile("release.rom", opened.image);
        AnalysisOutcome expected = analyseImage(path);
        // An image that is refused is a fault of the test's own data. It is noted with the reason,
        // and the loop goes on so that the others are still tried.
        if (!expected.succeeded()) {
            faults_ << opened.name + QStringLiteral(": the image is refused: ") +
                           shown(expected.shownFailureText());
            continue;
        }
        rows.insert(expected.value().romIndex);
        open(path);
        if (window_->windowState() != WindowState::Loaded) {
            faults_ << opened.name + QStringLiteral(": not loaded");
            continue;
        }
        checkShownWhole("infoText", shown(expected.value().summaryProper()), false, opened.name);
        // Closes the image so that the next one is opened from an empty window.
        QTest::mouseClick(button("closeButton"), Qt::LeftButton);
    }
    // Checked before the number of rows: a refused image also lowers that number, and the list of
    // faults says which one it was.
    QVERIFY2(faults_.isEmpty(), qPrintable(faults_.join(QLatin1Char('\n'))));
    // One index more than the catalogue has rows: besides the rows themselves, the images have to
    // reach a result that belongs to none of them.
    QCOMPARE(rows.size(), qsizetype{catalogueRowCount + 1});
    qInfo("widest summary line: %d px of %d px, at %g pt: %s", widestLine_,
          label("infoText")->width(), label("infoText")->font().pointSizeF(),
          qPrintable(widestText_));
    QVERIFY2(faults_.isEmpty(), qPrintable(faults_.join(QLatin1Char('\n'))));
}

void BoxTextsTest::longestFailuresAreShownWhole() {
    // This has to come first, while the new window still shows its opening text; the first file
    // opened replaces it.
    checkShownWhole("infoText", aboutText(), false, QStringLiteral("about text"));
    // Puts a tag with one chosen fault behind a good module. The tag's address of itself is filled
    // in from the cursor, so the scanner accepts it as a tag and gets as far as the field under
    // test.
    const auto withTag = [](testing::RawTag fields) {
        ImageBuilder builder;
        builder.modules(1);
        fields.startAddress = builder.addressOf(builder.cursor());
        return builder.tag(builder.cursor(), fields).build();
    };
    // Each image is meant to fail for the one reason its name gives. A plain ImageBuilder image is
    // accepted with 43 modules in all, so the cases about key, signature, mark and base have 43,
    // and "wrong number" has 42. The two limits are passed by one: 46 modules for 45, 71 for 70.
    const struct {
        const char* name;
        std::vector<std::uint8_t> image;
    } failures[] = {
        {"wrong size", std::vector<std::uint8_t>(1000)},
        {"unknown version", ImageBuilder().key({1, 2, 3, 4, 5, 6, 7, 8}).modules(43).build()},
        {"signature", ImageBuilder().signature({0, 0, 0, 0}).modules(43).build()},
        {"mark", ImageBuilder().mark({0, 0, 0, 0}).modules(43).build()},
        {"bad checksum for this version", ImageBuilder(k256)
                                              .key(catalogueKeys[kick1_1_31_34])
                                              .storedChecksum(0xDDDDDDDD)
                                              .modules(22)
                                              .build()},
        {"unknown version of 3.x (45.62)", ImageBuilder()
                                          .key(catalogueKeys[kick3_x_45_62])
                                          .storedChecksum(0xDDDDDDDD)
                                          .modules(42)
                                          .build()},
        {"base address", ImageBuilder().base(0xF00000).modules(43).build()},
        {"no modules", ImageBuilder().build()},
        {"too many modules (45)", ImageBuilder().modules(46).build()},
        {"too many modules (70)", ImageBuilder(0x100000).modules(71).build()},
        {"wrong number", ImageBuilder().modules(42).build()},
        {"name string", ImageBuilder().module({.name = "abc"}).build()},
        {"version string", ImageBuilder().module({.idString = "bad;text"}).build()},
        {"continue scan address", withTag({.continueAddress = 0})},
        {"init code address", withTag({.continueAddress = 0xF80300,
                                       .nameAddress = 0xF80000 + 0x120,
                                       .versionAddress = 0xF80000 + 0x120})},
        {"missing valid tag",
         [] {
             ImageBuilder builder(k256);
             builder.key(catalogueKeys[kick0_7]).modules(16);
             // The last tag gets no fields at all, not even its own address, unlike the tags made
             // by withTag.
             return builder.tag(builder.cursor(), {}).build();
         }()},
    };
    for (const auto& failure : failures) {
        const std::string path = testing::writeTempFile("refused.rom", failure.image);
        const AnalysisOutcome expected = analyseImage(path);
        QVERIFY2(!expected.succeeded(), failure.name);
        open(path);
        // A refused file leaves the window idle, so nothing has to be closed before the next one.
        QCOMPARE(window_->windowState(), WindowState::Idle);
        checkShownWhole("infoText", shown(expected.shownFailureText()), false,
                        QLatin1String(failure.name));
    }
    // A file that cannot be opened.
    open(testing::tempPath("not there.rom"));
    QVERIFY(label("infoText")->text().startsWith(QStringLiteral("\nCan't open this file")));
    // The box is compared with its own text, so only the size and the tooltip are tested. The line
    // above has checked how the message begins.
    checkShownWhole("infoText", label("infoText")->text(), false, QStringLiteral("missing file"));
    QVERIFY2(faults_.isEmpty(), qPrintable(faults_.join(QLatin1Char('\n'))));
}

void BoxTextsTest::longestModuleDetailsAreShownWhole() {
    // The longest ID string the scanner takes (69 characters) in wide letters, with the longest
    // type name and priority; and a raw copy of a patched release with a CR LF of its own.
    const std::string longest =
        "battclock.resource 40.1 (12.5.93) made for the A4000T and 1200 models";
    QCOMPARE(longest.size(), std::size_t{69});
    // The literal is split after \x9B because a hex escape takes every hex digit that follows:
    // joined, the 0 of "0;33m" would become part of it. The whole string is 54 bytes long.
    const std::string raw =
        "\x9B"
        "0;33mGUARDIAN PATCHED MODULE 1.2 (28.12.88)\r\nWWWW MMM";
    QVERIFY(raw.size() <= 55);

    const std::string widePath = testing::writeTempFile(
        "wide.rom",
        ImageBuilder()
            .module({.name = "wide.resource", .idString = longest, .type = 8, .priority = -128})
            .modules(42)
            .build());
    // 1.3 (34.5) patched against viruses: its 18th module's ID string is copied raw.
    ImageBuilder patched(k256);
    // Mark, checksum and count have to match a case in releases(): 0x15267DB3 with this mark goes
    // with 23 modules, here 17 + 1 + 5. The module under test comes after 17 others and so has
    // index 17.
    patched.key(catalogueKeys[kick1_3_34_5])
        .mark({0xD6, 0x8A, 0x3D, 0xCA})
        .storedChecksum(0x15267DB3);
    patched.modules(17).module(
        {.name = "patched.device", .idString = raw, .type = 8, .priority = -128});
    patched.modules(5);
    const std::string rawPath = testing::writeTempFile("raw.rom", patched.build());

    // The struct holds references, not copies. The strings they refer to are locals of this
    // function and outlive the loop.
    const struct {
        const std::string& path;
        int row;
        const std::string& idString;
    } cases[] = {{widePath, 0, longest}, {rawPath, 17, raw}};
    for (const auto& each : cases) {
        AnalysisOutcome expected = analyseImage(each.path);
        QVERIFY2(expected.succeeded(), expected.succeeded() ? "" : expected.failureText().c_str());
        // A reference into expected, which therefore has to live until the end of this pass.
        const ResidentModule& module = expected.value().modules[static_cast<std::size_t>(each.row)];
        // Makes sure the scanner kept the ID string byte for byte. Had it cut or cleaned the
        // string, the test would no longer measure the longest case.
        QCOMPARE(module.idString, each.idString);
        open(each.path);
        QCOMPARE(window_->windowState(), WindowState::Loaded);
        auto* rows = window_->findChild<QListWidget*>(QStringLiteral("moduleList"));
        // Selecting the row makes the window fill the details box that is measured below.
        rows->setCurrentRow(each.row);
        // The four lines of the details, the ID string's own line break and escape byte shown in
        // a form the font draws.
        const std::string composed = composeModuleDetails(module);
        // The rest of the details starts behind the label and the raw ID string: 10 + 69 = 79 for
        // the wide module, 10 + 54 = 64 for the raw one. Only the ID string is replaced by its
        // visible form; what follows is taken over as it is.
        const std::size_t afterVersion =
            std::string_view(" Version: ").size() + each.idString.size();
        const QString expectedText =
            QStringLiteral(" Version: ") +
            visibleIdString(each.idString, label("moduleDetails")->font()) +
            QString::fromLatin1(composed.data() + afterVersion,
                                static_cast<qsizetype>(composed.size() - afterVersion));
        // Three line feeds make four lines. The CR LF inside the raw ID string must not add a
        // fifth.
        QCOMPARE(expectedText.count(QLatin1Char('\n')), 3);
        const QFontMetrics metrics(label("moduleDetails")->font());
        // Looks at what the label really holds, not at the expected text. Line feeds are left out
        // because they break lines and are not drawn.
        for (const QChar character : label("moduleDetails")->text()) {
            QVERIFY2(character == QLatin1Char('\n') || metrics.inFontUcs4(character.unicode()),
                     qPrintable(
                         QStringLiteral("U+%1").arg(character.unicode(), 4, 16, QLatin1Char('0'))));
        }
        checkShownWhole("moduleDetails", expectedText, false,
                        QString::fromStdString(module.name.str()));
        QTest::mouseClick(button("closeButton"), Qt::LeftButton);
    }
    QVERIFY2(faults_.isEmpty(), qPrintable(faults_.join(QLatin1Char('\n'))));
}

void BoxTextsTest::theFactorIsTheSmallestAtWhichEveryTextFits() {
    QFETCH_GLOBAL(int, points);
    const WindowScale& scale = window_->scale();
    QCOMPARE(scale.font.pointSizeF(), qreal(points));
    QVERIFY(scale.factor >= 1.0);
    // Every text fits at the factor; a hundredth less, some text would not.
    const QList<TextFit> fits = measuredTexts(scale.font);
    for (const TextFit& fit : fits) {
        // A summary is measured as the four lines it shows, not with a fifth, empty one after
        // its last line feed.
        QVERIFY2(fit.what != QLatin1String("information") || fit.text.count('\n') < 4,
                 qPrintable(fit.text));
        QVERIFY2(fitsAt(fit, scale.factor),
                 qPrintable(QStringLiteral("%1 [%2]").arg(fit.what, fit.text)));
    }
    // A factor of 1.0 is the lower limit, so nothing smaller is tried there. Otherwise one step of
    // a hundredth down has to fail: with a factor of 1.25, some text must not fit at 1.24.
    if (scale.factor > 1.0) {
        QVERIFY(!std::all_of(fits.begin(), fits.end(), [&scale](const TextFit& fit) {
            return fitsAt(fit, scale.factor - 0.01);
        }));
    }
    // The whole layout is scaled by it, the window centred at its new size.
    const struct {
        const char* name;
        QRect geometry;
    } controls[] = {{"openButton", openGeometry},
                    {"closeButton", closeGeometry},
                    {"saveReportButton", saveReportGeometry},
                    {"quitButton", quitGeometry},
                    {"infoGroup", infoGroupGeometry},
                    {"infoText", infoTextGeometry},
                    {"statusIcon", statusIconGeometry},
                    {"modulesLabel", modulesLabelGeometry},
                    {"moduleList", moduleListGeometry},
                    {"moduleGroup", moduleGroupGeometry},
                    {"moduleDetails", moduleDetailsGeometry},
                    {"extractButton", extractGeometry}};
    for (const auto& control : controls) {
        QWidget* widget = window_->findChild<QWidget*>(QLatin1String(control.name));
        QCOMPARE(widget->geometry(), scaledRect(control.geometry, scale.factor));
        if (QLatin1String(control.name) != QLatin1String("statusIcon")) {
            QCOMPARE(widget->font(), scale.font);
        }
    }
    QCOMPARE(window_->size(), scaledSize(clientSize, scale.factor));
    // The window is centred by the size of its frame, not by the client size compared above.
    QCOMPARE(window_->pos(), centredPosition(QGuiApplication::primaryScreen()->geometry(),
                                             scaledFrameSize(scale.factor)));
    // The figures: the factor, the font, and the text that takes the most of its box; and for
    // each kind of text the factor it alone would need.
    QMap<QString, std::pair<qreal, TextFit>> kinds;
    for (const TextFit& fit : fits) {
        // The larger of the two ratios decides: a text of 300 px in a box of 240 px needs 1.25,
        // even if its height would fit at 1.0. The conversion to qreal keeps the division from
        // being cut to whole numbers.
        const qreal need = std::max(qreal(fit.needed.width()) / fit.box.width(),
                                    qreal(fit.needed.height()) / fit.box.height());
        // Keeps the most demanding text of each kind. contains() is asked first because operator[]
        // on a QMap would add an empty entry for a new kind.
        if (!kinds.contains(fit.what) || kinds[fit.what].first < need) {
            kinds[fit.what] = {need, fit};
        }
    }
    for (auto kind = kinds.cbegin(); kind != kinds.cend(); ++kind) {
        const TextFit& fit = kind.value().second;
        // replace() changes the string it is called on, so a copy is made for the log.
        qInfo("  %s: needs %.3f, [%s] %d x %d px for %d x %d px", qPrintable(kind.key()),
              kind.value().first, qPrintable(QString(fit.text).replace('\n', " | ")),
              fit.needed.width(), fit.needed.height(), fit.box.width(), fit.box.height());
    }
    const TextFit& tightest = scale.tightest;
    // The box is scaled like the controls, so the log compares the text with the room it really
    // has.
    const QSize room = scaledRect(tightest.box, scale.factor).size();
    qInfo(
        "%s %g pt: factor %.2f; tightest %s [%s]: %d x %d px in %d x %d px (%d x %d at factor "
        "1)",
        qPrintable(QFontInfo(scale.font).family()), scale.font.pointSizeF(), scale.factor,
        qPrintable(tightest.what), qPrintable(QString(tightest.text).replace('\n', " | ")),
        tightest.needed.width(), tightest.needed.height(), room.width(), room.height(),
        tightest.box.width(), tightest.box.height());
}

void BoxTextsTest::theFontIsTheDesktopsAtEightPointsAtTheLeast() {
    QFont desktop = QApplication::font();
    // Sizes below, at and above the limit: 6.0 and 7.5 are raised to 8.0, while 8.0, 9.0 and 12.0
    // stay. Only a local copy of the font is changed, not that of the application.
    for (const qreal points : {6.0, 7.5, 8.0, 9.0, 12.0}) {
        desktop.setPointSizeF(points);
        QCOMPARE(windowFont(desktop).pointSizeF(), std::max(points, 8.0));
        QCOMPARE(windowFont(desktop).family(), desktop.family());
    }
    // A desktop font given in pixels is measured in points too.
    desktop.setPixelSize(6);
    // A font set in pixels reports -1 as its point size, so QFontInfo is asked for the size it
    // really gets.
    QVERIFY(QFontInfo(windowFont(desktop)).pointSizeF() >= 8.0);
}

void BoxTextsTest::controlBytesAreDrawnOrEscaped_data() {
    // The same bytes are given with both results: one for a font that has the symbols for control
    // characters, one for a font that lacks them.
    QTest::addColumn<QByteArray>("idString");
    QTest::addColumn<QString>("withSymbols");
    QTest::addColumn<QString>("withoutSymbols");
    QTest::newRow("CR LF") << QByteArray("abc 1.2\r\nxyz") << QString::fromUtf8("abc 1.2␍␊xyz")
                           << "abc 1.2<CR><LF>xyz";
    // The length 11 has to be given, as the string would otherwise end at its NUL. It counts a,
    // NUL, b, TAB, c, ESC, the three characters [0m, US and DEL.
    QTest::newRow("NUL, TAB, ESC, US, DEL")
        << QByteArray("a\0b\tc\x1B[0m\x1F\x7F", 11) << QString::fromUtf8("a␀b␉c␛[0m␟␡")
        << "a<NUL>b<HT>c<ESC>[0m<US><DEL>";
    // C1 bytes have no symbols: a terminal's escape (0x9B) and next line (0x85) show their values.
    QTest::newRow("C1") << QByteArray(
                               "\x9B"
                               "0;33mX\x85\x80\x9F")
                        << "<9B>0;33mX<85><80><9F>"
                        << "<9B>0;33mX<85><80><9F>";
    // Bytes such as 0xA9 and 0xFF lie above the C1 range, so both forms leave them as letters.
    QTest::newRow("Latin-1 letters stay")
        << QByteArray("zeta \xA9 \xE9\xFF") << QString::fromLatin1("zeta \xA9 \xE9\xFF")
        << QString::fromLatin1("zeta \xA9 \xE9\xFF");
}

void BoxTextsTest::controlBytesAreDrawnOrEscaped() {
    QFETCH(QByteArray, idString);
    QFETCH(QString, withSymbols);
    QFETCH(QString, withoutSymbols);
    // The view takes its length from the byte array, so a NUL inside does not end it.
    const std::string_view bytes(idString.constData(), static_cast<std::size_t>(idString.size()));
    // The second argument stands in for a font: it says whether a character can be drawn. The
    // first one draws everything. The one below lacks U+2400 to U+2421, the range that holds the
    // symbols for NUL up to DEL.
    QCOMPARE(visibleIdString(bytes, [](char32_t) { return true; }), withSymbols);
    QCOMPARE(visibleIdString(bytes, [](char32_t c) { return c < 0x2400 || c > 0x2421; }),
             withoutSymbols);
    // With the fonts of this machine: every character shown is one the font draws, and it is one
    // of the two forms.
    const QFont font = window_->scale().font;
    const QFontMetrics metrics(font);
    const QString shownHere = visibleIdString(bytes, font);
    for (const QChar character : shownHere) {
        QVERIFY2(metrics.inFontUcs4(character.unicode()),
                 qPrintable(QStringLiteral("U+%1 in [%2]")
                                .arg(character.unicode(), 4, 16, QLatin1Char('0'))
                                .arg(shownHere)));
    }
    // The whole string has to be in one form. A mix, with a symbol for one byte and a name in
    // brackets for another, would fail.
    QVERIFY(shownHere == withSymbols || shownHere == withoutSymbols);
}

}  // namespace vindle

// Makes the QApplication that the widgets need before the test object is created and run.
QTEST_MAIN(vindle::BoxTextsTest)
#include "box_texts_test.moc"
