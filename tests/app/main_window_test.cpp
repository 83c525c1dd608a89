// SPDX-License-Identifier: MIT
#include "app/main_window.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QUrl>

#include <sys/stat.h>

#include "base/file_identity.h"
#include "identity/hashes.h"
#include "identity/known_dumps.h"
#include "modules/module_details.h"
#include "report/report.h"
#include "sequence/analysis.h"
#include "tests/app/fake_dialogs.h"
#include "tests/support/file_bytes.h"
#include "tests/support/image_builder.h"

namespace vindle {
namespace {

using testing::ChecksumFix;
using testing::FakeDialogs;
using testing::ImageBuilder;

// Where a test starts from: each is reached through the window's own commands.
enum Situation { Created, Failed, Loaded, LoadedBad, Selected, ClosedAgain };

// tabOrder walks these names after each Tab that lands on a button and requires the reached one to
// be the sole default. A push button missing here would escape that check.
constexpr const char* buttonNames[] = {"openButton", "closeButton", "saveReportButton",
                                       "quitButton", "extractButton"};
// The order matters: describe() writes one line per name in this order, so the expected lists in
// stateTable_data have to follow it. A control added here needs a line in all six of those rows,
// and the font and screen reader tests pick it up by themselves.
constexpr const char* controlNames[] = {"openButton",  "closeButton",   "saveReportButton",
                                        "quitButton",  "infoGroup",     "infoText",
                                        "statusIcon",  "modulesLabel",  "moduleList",
                                        "moduleGroup", "moduleDetails", "extractButton"};

// The details box with no module chosen: the four field labels with their leading spaces and no
// values. Comparisons are exact, so the spaces count. A chosen row puts its values behind the same
// labels, as in "Address: F80100".
const QString idleDetails = QStringLiteral(" Version:\nAddress:\n    Type:\n  Priority:");
// The number in brackets is the checksum stored in goodImage_ by initTestCase, 0x9FDEEEF6, so the
// two have to change together. The space after the year and the final line break are part of the
// text, since QCOMPARE compares it character by character.
const QString goodSummary = QStringLiteral(
    "Kickstart 3.1 (40.63) for Amiga 500/600/2000\nSize: 512 kB\nYear: 1993 \n"
    "Checksum: OK (9FDEEEF6)\n");
// badImage_ stores 0x1234, which the box shows padded to eight digits as 00001234. Apart from that
// value and the verdict, the text equals goodSummary: a wrong sum does not keep an image from
// being described.
const QString badSummary = QStringLiteral(
    "Kickstart 3.1 (40.63) for Amiga 500/600/2000\nSize: 512 kB\nYear: 1993 \n"
    "Checksum: BAD (00001234)\n");
// The box begins the text of a failure with an empty line, hence the leading line break. It is
// expected for the 1000-byte file and also for the pipe, which has no bytes to give.
const QString wrongSizeShown =
    QStringLiteral("\nWrong size of file.\nOnly 256/512kB/1MB Kickstarts are supported.");
// Expected when a dropped folder or a missing file cannot be opened. drops() also compares against
// this text to decide whether to go on and check that the window still takes the next file.
const QString dropFailureShown =
    QStringLiteral("\nCan't open this object for read.\nMaybe its used by other program.");

// The window's paths are byte strings and Qt's are QString. decodeName applies the file system
// encoding, and QFile::encodeName, used further down, is the way back, so a path survives the
// round trip between the two.
QString qPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace

// Qt Test runs the private slots as tests: initTestCase() once at the start, then init() and
// cleanup() around each test, or around each data row where a matching _data() slot exists. So
// every row gets a new window with new scripted dialogs, while the image files are shared and must
// stay unchanged. The tests act through clicks, keys and drops, and many compare describe() taken
// before and after.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layoutIsFixed();
    void centresOnTheScreen_data();
    void centresOnTheScreen();
    void oneFontFitsTheSummary();
    void aboutTextNamesReleaseCreditAndBuild();
    void stateTable_data();
    void stateTable();
    void tabOrder_data();
    void tabOrder();
    void keys_data();
    void keys();
    void focusReturnsToRememberedButton_data();
    void focusReturnsToRememberedButton();
    void drops_data();
    void drops();
    void cancelledDialogsChangeNothing_data();
    void cancelledDialogsChangeNothing();
    void selectedRowShowsItsDetails();
    void moduleListKeepsImageOrderAndLatin1Names();
    void listBackgroundIsReadOnce();
    void writesExactlyTheCoresBytes_data();
    void writesExactlyTheCoresBytes();
    void longPathIsUsedWhole();
    void neverSavesOverTheOpenImage_data();
    void neverSavesOverTheOpenImage();
    void quitReleasesTheImage();
    void chosenRowStaysChosen_data();
    void chosenRowStaysChosen();
    void shortcutsActOnlyWhereTheirButtonIs_data();
    void shortcutsActOnlyWhereTheirButtonIs();
    void controlsAreNamedForScreenReaders_data();
    void controlsAreNamedForScreenReaders();
    void summaryCanBeCopied();
    void copyAndMenuByKeyboard_data();
    void copyAndMenuByKeyboard();
    void oneControlLooksFocused();
    void screenReadersHearTheBoxes();
    void informationBoxNamesItsFile_data();
    void informationBoxNamesItsFile();
    void informationBoxNamesItsKnownDump_data();
    void informationBoxNamesItsKnownDump();
    void buttonsNameTheirKeys();
    void outOfMemoryShowsTheMemoryText_data();
    void outOfMemoryShowsTheMemoryText();
    void imageTextsAreShownAsPlainText();
    void applicationIconHasEverySize();

private:
    // Finds a child by its object name and its type, so a right name with a wrong T gives null as
    // well. qFatal then ends the whole run with the name, because the callers use the pointer
    // without looking at it.
    template <class T>
    T* control(const char* name) const {
        T* found = window_->findChild<T*>(QLatin1String(name));
        if (found == nullptr) {
            qFatal("no control %s", name);
        }
        return found;
    }
    QPushButton* button(const char* name) const { return control<QPushButton>(name); }
    QListWidget* list() const { return control<QListWidget>("moduleList"); }
    QString labelText(const char* name) const { return control<QLabel>(name)->text(); }
    // Empty when no widget of this program has the keyboard, for instance while none of its
    // windows is active. That is why init() and activateAgain() wait for activation before a test
    // asks for the focus.
    QString focusName() const {
        QWidget* focus = QApplication::focusWidget();
        return focus != nullptr ? focus->objectName() : QString();
    }

    void open(const std::string& path);
    void selectRow(int row);
    void reach(Situation situation);
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    bool drop(const QList<QUrl>& urls);
    void activateAgain();
    QStringList describe() const;

    // Paths of the images that initTestCase writes once. Tests may open them but must not write to
    // them; neverSavesOverTheOpenImage, which puts an image at risk, works on its own copy of
    // goodImage_.
    std::string goodImage_;
    std::string badImage_;
    std::string wrongSize_;
    std::string detailsImage_;
    std::string latinImage_;
    std::string blankImage_;
    std::string folder_;
    // Rows a list gives for the builder's images, in place of the built-in table.
    std::deque<std::string> knownTexts_;
    // Given to the window by informationBoxNamesItsKnownDump alone; the other tests keep the
    // built-in table. The computed texts in the rows live in knownTexts_, so the two members
    // belong together.
    std::vector<KnownDump> knownRows_;
    // A named pipe that nobody writes to. Opening such a pipe for reading in the ordinary blocking
    // way would wait for a writer and hang the test, which is what the drop row with it guards
    // against.
    std::string pipe_;

    // Declared before window_ on purpose: the window is built on a reference to these dialogs, and
    // members are destroyed in reverse order, so the window goes first.
    std::unique_ptr<FakeDialogs> dialogs_;
    std::unique_ptr<MainWindow> window_;
};

// Runs once before the first test and prepares what they share: the desktop font, the image files,
// the known dump rows, a folder and a pipe. A check that fails in here keeps the tests from
// running at all.
void MainWindowTest::initTestCase() {
    // Quit and the close box end the program's event loop; here they only close the window.
    QApplication::setQuitOnLastWindowClosed(false);
    // The smallest desktop font the window takes (the window at other sizes is box_texts_test's).
    QFont desktop = QApplication::font();
    // Has to happen before init() creates the first window, since the window takes its font, and
    // from it the scale of its layout, from the application's font. oneFontFitsTheSummary relies
    // on 8 points as the lower limit.
    desktop.setPointSize(8);
    QApplication::setFont(desktop);
    // The plain good case: 43 modules and a sum that the window judges OK. Several expectations
    // depend on these values, among them "Resident modules: 43" and the checksum in goodSummary.
    goodImage_ = testing::writeTempFile(
        "good.rom", ImageBuilder().storedChecksum(0x9FDEEEF6).modules(43).build());
    // Differs from goodImage_ in its stored checksum and in a sum made wrong on purpose. The
    // window still loads it with its 43 modules; what changes is the summary and the status icon.
    badImage_ = testing::writeTempFile(
        "bad.rom",
        ImageBuilder().storedChecksum(0x1234).modules(43).checksum(ChecksumFix::Wrong).build());
    // 1000 bytes is none of the supported sizes, so the file is refused for its size without its
    // contents being read.
    wrongSize_ = testing::writeTempFile("short.rom", std::vector<std::uint8_t>(1000));
    // Three hand-made modules and then 40 generated ones give rows 0 to 42. The three cover
    // different node types (9 is shown as Library, 1 as Task, 0 as Unknown) and priorities from
    // 105 down to -128, the lowest value a signed byte holds.
    detailsImage_ =
        testing::writeTempFile("details.rom", ImageBuilder()
                                                  .module({.name = "exec.library",
                                                           .idString = "exec 40.10 (15.7.93)",
                                                           .type = 9,
                                                           .priority = 105})
                                                  .module({.name = "strap.task",
                                                           .idString = "strap 40.1 (1.5.93)",
                                                           .type = 1,
                                                           .priority = -60})
                                                  .module({.name = "unknown.thing",
                                                           .idString = "thing 40.1 (1.5.93)",
                                                           .type = 0,
                                                           .priority = -128})
                                                  .modules(40)
                                                  .build());
    // A custom 1 MB Kickstart may carry ISO-8859-1 texts; its rows are not in name order.
    latinImage_ = testing::writeTempFile(
        "latin.rom", ImageBuilder(0x100000)
                         .module({.name = "zeta.library", .idString = "zeta 1.0 \xA9 2024"})
                         .module({.name = "\xABmid\xBB.device", .idString = "mid 1.0 (1.1.24)"})
                         .module({.name = "alpha.resource", .idString = "alpha 1.0 (1.1.24)"})
                         .build());
    // Of an image's size, read, and refused: no Kickstart starts with zeros.
    blankImage_ = testing::writeTempFile("blank.rom", std::vector<std::uint8_t>(0x80000));
    // Stores a text and hands out a view of it. This is sound because emplace_back on a deque
    // leaves references to the earlier elements valid; in a vector, growth could move the strings
    // and leave the earlier views pointing at freed memory.
    const auto keep = [this](std::string text) -> std::string_view {
        return knownTexts_.emplace_back(std::move(text));
    };
    // Builds a row that matches a file by hashing the file itself, so the rows stay right when the
    // builder's output changes. An empty sha1 means the file's real SHA-1 is used; a given one
    // replaces it, which is how the collision row below is made.
    const auto rowOf = [&](const std::string& path, std::string_view sha1, DumpStatus status,
                           std::string_view model, std::string description, unsigned sources) {
        // Has to stay a named variable: bytes is a view into it and is read by both hash
        // functions. Nothing in the returned row points at it, since the hashes are texts of their
        // own held by keep().
        const std::string file = testing::readFile(path);
        const Bytes bytes(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
        return KnownDump{bytes.size(),
                         keep(crc32Hex(bytes)),
                         sha1.empty() ? keep(sha1Hex(bytes)) : sha1,
                         "40.63",
                         DumpForm::Plain,
                         model,
                         status,
                         keep(std::move(description)),
                         sources,
                         {}};
    };
    // One row for an image that loads, one for a file that is read and then refused, and one that
    // must not match. The last number is the count of lists, shown as "2 lists" for the first row
    // and "1 list" for the second.
    knownRows_ = {
        rowOf(detailsImage_, {}, DumpStatus::Verified, "A500", "Kickstart 3.1 (40.63) for A500", 2),
        rowOf(blankImage_, {}, DumpStatus::Hacked, "A600", "Kickstart 3.1 (40.63) for A600, hacked",
              1),
        // The CRC32 of goodImage_ with another content's SHA-1: a collision, never claimed.
        rowOf(goodImage_, keep(std::string(40, 'a')), DumpStatus::Verified, "A1200",
              "Kickstart 3.1 (40.63) for A1200", 1),
    };
    // Dropped on the window in place of a file. Creating a folder that is already there is no
    // error for create_directories.
    folder_ = testing::tempPath("a folder");
    std::filesystem::create_directories(folder_);
    pipe_ = testing::tempPath("pipe.rom");
    // mkfifo fails when the path exists already, so the temporary folder must not hold a pipe of
    // this name yet. The mode 0600 gives this user alone the right to read and write it.
    QCOMPARE(::mkfifo(pipe_.c_str(), 0600), 0);
}

// Gives each test a window that has just been created and scripted dialogs without answers, where
// a question counts as cancelled. The wait at the end matters: until the window is active,
// QApplication::focusWidget() may be null and the key presses would have no target.
void MainWindowTest::init() {
    dialogs_ = std::make_unique<FakeDialogs>();
    window_ = std::make_unique<MainWindow>(*dialogs_);
    window_->show();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

// The window goes before the dialogs it refers to. quitReleasesTheImage also calls this in the
// middle of a test, followed by init().
void MainWindowTest::cleanup() {
    window_.reset();
    dialogs_.reset();
}

// The answer is queued before the click because the click runs the whole command, dialog included,
// before it returns. It needs an enabled Open... button: a disabled one ignores the click, and the
// path would stay in the queue as the answer to the next dialog, whichever that is.
void MainWindowTest::open(const std::string& path) {
    dialogs_->answers.push_back(qPath(path));
    QTest::mouseClick(button("openButton"), Qt::LeftButton);
}

// Scrolls first because visualItemRect is relative to the viewport: the centre of a row out of
// sight lies outside it and the click would miss. A real click, unlike setting the current row,
// also moves the keyboard to the list, which the expected focus of the Selected situation depends
// on.
void MainWindowTest::selectRow(int row) {
    QListWidget* rows = list();
    rows->scrollToItem(rows->item(row));
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier,
                      rows->visualItemRect(rows->item(row)).center());
}

// Brings the new window of this test into a situation by clicks alone, so the focus and the
// remembered button end up as they would for a user. It expects to start from Created: the steps
// begin with Open..., which is disabled once an image is loaded.
void MainWindowTest::reach(Situation situation) {
    switch (situation) {
        case Created:
            break;
        case Failed:
            open(wrongSize_);
            break;
        case Loaded:
            open(goodImage_);
            break;
        case LoadedBad:
            open(badImage_);
            break;
        // The click puts the focus on the list, while Close, focused by the loading before it,
        // stays the remembered button. The focus and shortcut tests build on this difference.
        case Selected:
            open(goodImage_);
            selectRow(0);
            break;
        // Not the same as Created: the path of the closed image stays in the shared path, as the
        // last row of stateTable_data shows, so that the next dialog can start from it.
        case ClosedAgain:
            open(goodImage_);
            selectRow(0);
            QTest::mouseClick(button("closeButton"), Qt::LeftButton);
            break;
    }
}

// Sends the key to whatever has the keyboard, as a real key press goes, so a wrong focus shows up
// as a wrong effect. When nothing has it, QVERIFY records the failure but returns from this helper
// alone; the calling test goes on.
void MainWindowTest::press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus != nullptr);
    QTest::keyClick(focus, key, modifiers);
}

// Delivers a drop as the window system does: only to a window that accepts drops, and only when
// it accepted the drag on entering.
bool MainWindowTest::drop(const QList<QUrl>& urls) {
    // stateTable_data expects drops to be off while an image is held, and then no drag event would
    // arrive at all. Returning here stands for that refusal.
    if (!window_->acceptDrops()) {
        return false;
    }
    QMimeData mime;
    // Both events below keep just a pointer to this object, so it has to live until the drop has
    // been handled.
    mime.setUrls(urls);
    // At factor 1 this point lies over the module list (x 10 to 439, y 158 to 338). The events are
    // sent straight to the window, so no child gets to see them first.
    const QPoint at(220, 250);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_.get(), &enter);
    // A window system sends no drop after a refused drag. Without this return a drop could reach
    // the window that a user could never make, and the row with nothing but a web address would
    // test something else.
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_.get(), &dropped);
    return dropped.isAccepted();
}

// Another window takes the keyboard, then the user comes back to Vindle.
void MainWindowTest::activateAgain() {
    // A real second window is needed, because the window under test restores its focus on being
    // activated, and it can be activated only after it has lost that state. Each wait lets the
    // change arrive before the next step. It also serves as whileOpen, playing the dialog that
    // takes the keyboard.
    QWidget other;
    other.setWindowTitle(QStringLiteral("another program"));
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    other.hide();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

// Everything the user can see or reach: each control's enabled state, text and default look,
// the status icon, drop acceptance, the held image and the shared path.
QStringList MainWindowTest::describe() const {
    // The lines are made for comparing whole snapshots: first one per name in controlNames, then
    // icon, drops, held, path and focus. A change that a test does not expect anywhere in the
    // window thus makes the comparison fail, not just one in the control it looks at.
    QStringList lines;
    for (const char* name : controlNames) {
        QWidget* widget = control<QWidget>(name);
        QString line =
            QStringLiteral("%1 %2").arg(QLatin1String(name), widget->isEnabled() ? "on" : "off");
        // What follows the name depends on the type: labels add their text, buttons say whether
        // they are the default, and the list counts its rows and chosen rows. The group boxes
        // match none of these and show their enabled state alone.
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            line += QStringLiteral(" [%1]").arg(label->text());
        } else if (auto* pushButton = qobject_cast<QPushButton*>(widget)) {
            line += pushButton->isDefault() ? QStringLiteral(" default") : QString();
        } else if (auto* rows = qobject_cast<QListWidget*>(widget)) {
            line += QStringLiteral(" rows %1 selected %2")
                        .arg(rows->count())
                        .arg(rows->selectedItems().size());
        }
        lines << line;
    }
    // The enumeration's number: stateTable_data expects 0 with no file, 1 after a refusal or a BAD
    // checksum and 2 after an image that sums right.
    lines << QStringLiteral("icon %1").arg(static_cast<int>(window_->statusIcon()));
    lines << QStringLiteral("drops %1").arg(window_->acceptDrops());
    lines << QStringLiteral("held %1").arg(window_->windowState() == WindowState::Loaded);
    // Tests in which the path is meant to change replace this line through the pattern "^path .*"
    // before comparing, so the prefix must stay as it is.
    lines << QStringLiteral("path %1").arg(qPath(window_->pathBuffer()));
    lines << QStringLiteral("focus %1").arg(focusName());
    return lines;
}

// Checks the names and their order, then the place and text of each control, then the window
// around them. The geometry column holds the layout at factor 1; the numbers have to be changed
// here when the layout changes.
void MainWindowTest::layoutIsFixed() {
    const struct {
        const char* name;
        QRect geometry;
        QString text;
    } table[] = {
        {"openButton", {10, 10, 90, 25}, "Open..."},
        {"closeButton", {10, 40, 90, 25}, "Close"},
        {"saveReportButton", {10, 70, 90, 25}, "Save report..."},
        {"quitButton", {10, 100, 90, 25}, "Quit"},
        {"infoGroup", {116, 22, 323, 85}, " Informations "},
        {"infoText", {126, 42, 272, 55}, aboutText()},
        {"statusIcon", {399, 52, 32, 32}, ""},
        {"modulesLabel", {10, 140, 120, 17}, "Resident modules:"},
        {"moduleList", {10, 158, 429, 180}, ""},
        {"moduleGroup", {10, 338, 429, 105}, " Selected module "},
        {"moduleDetails", {20, 358, 410, 52}, idleDetails},
        {"extractButton", {180, 410, 90, 25}, "Extract..."},
    };
    // The controls are the window's children in creation order, which is also the Tab order.
    QStringList order;
    // children() also returns objects that are no widgets, such as actions, which would disturb
    // the comparison; hence the test for the type.
    for (QObject* child : window_->children()) {
        if (child->isWidgetType()) {
            order << child->objectName();
        }
    }
    QStringList expectedOrder;
    for (const auto& row : table) {
        expectedOrder << QLatin1String(row.name);
    }
    // Compared before the geometry, so a missing, additional or moved control is reported as a
    // difference in the list and not as a failed search for a name.
    QCOMPARE(order, expectedOrder);
    // The table is the layout at factor 1; the window shows it scaled to its font.
    const qreal factor = window_->scale().factor;
    for (const auto& row : table) {
        QWidget* widget = control<QWidget>(row.name);
        // At factor 1 scaling has to be the identity, without an error from rounding. The next
        // line can then use the same function to work out the expected place without hiding a
        // shift in the table's own numbers.
        QCOMPARE(scaledRect(row.geometry, 1.0), row.geometry);
        QCOMPARE(widget->geometry(), scaledRect(row.geometry, factor));
        if (auto* pushButton = qobject_cast<QPushButton*>(widget)) {
            QCOMPARE(pushButton->text(), row.text);
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            QCOMPARE(group->title(), row.text);
            // A group box that took the focus would become a stop of its own between the buttons
            // and the list and break the sequences in tabOrder_data.
            QCOMPARE(group->focusPolicy(), Qt::NoFocus);
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            QCOMPARE(label->text(), row.text);
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
    }
    QCOMPARE(control<QLabel>("statusIcon")->pixmap().size(), QSize(32, 32));

    QCOMPARE(window_->windowTitle(), QStringLiteral("Vindle 1.11"));
    QCOMPARE(scaledSize(clientSize, 1.0), QSize(449, 451));
    // The frame adds 6 to the width and 29 to the height of the 449 x 451 client area. The
    // positions in centresOnTheScreen_data are worked out from this outer size.
    QCOMPARE(scaledFrameSize(1.0), QSize(455, 480));
    const QSize client = scaledSize(QSize(449, 451), factor);
    // With the minimum and maximum both equal to the size, the window cannot be resized. The
    // missing maximise button below belongs to the same rule.
    QCOMPARE(window_->size(), client);
    QCOMPARE(window_->minimumSize(), client);
    QCOMPARE(window_->maximumSize(), client);
    QVERIFY(!(window_->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(window_->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(window_->windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(window_->windowIcon().pixmap(32, 32).toImage(),
             applicationIcon().pixmap(32, 32).toImage());
    // Two icons without a picture would pass the comparison above, as their empty images are
    // equal. This line rules that out.
    QVERIFY(!applicationIcon().isNull());
}

// Each position is the screen's origin plus half of what the frame of 455 x 480 leaves free. For
// 1920 x 1080 that is (1920 - 455) / 2 = 732.5, cut to 732, and (1080 - 480) / 2 = 300.
void MainWindowTest::centresOnTheScreen_data() {
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("position");
    QTest::newRow("1920 x 1080") << QRect(0, 0, 1920, 1080) << QPoint(732, 300);
    QTest::newRow("1024 x 768") << QRect(0, 0, 1024, 768) << QPoint(284, 144);
    QTest::newRow("exactly the frame") << QRect(0, 0, 455, 480) << QPoint(0, 0);
    QTest::newRow("narrower: truncated toward zero") << QRect(0, 0, 400, 300) << QPoint(-27, -90);
    // With several monitors the primary one need not start at the desktop's origin.
    QTest::newRow("primary to the right of another")
        << QRect(1920, 0, 1920, 1080) << QPoint(2652, 300);
    // Shows that the half is cut before the origin is added: 569 / 2 gives 284 and -1024 + 284 =
    // -740. Adding first would give -739.5, cut toward zero to -739.
    QTest::newRow("primary below and left of the origin")
        << QRect(-1024, 1080, 1024, 768) << QPoint(-740, 1224);
    // The free width is 400 - 455 = -55, whose half is cut toward zero to -27, so x is 100 - 27 =
    // 73. The height gives 50 - 90 = -40. A window larger than its screen thus sticks out on both
    // sides.
    QTest::newRow("narrower, away from the origin") << QRect(100, 50, 400, 300) << QPoint(73, -40);
}

// With the screen alone, centredPosition takes the frame at factor 1, as the table does. The real
// window may be scaled to its font, so its own frame size is passed in the second comparison.
void MainWindowTest::centresOnTheScreen() {
    QFETCH(QRect, screen);
    QFETCH(QPoint, position);
    QCOMPARE(centredPosition(screen), position);
    // And the window itself, on this test's screen.
    QCOMPARE(window_->pos(), centredPosition(QGuiApplication::primaryScreen()->geometry(),
                                             scaledFrameSize(window_->scale().factor)));
}

void MainWindowTest::oneFontFitsTheSummary() {
    // The desktop's own font at its own size, with the layout grown around it as far as needed.
    const QFont font = window_->scale().font;
    // windowFont is the rule that turns the desktop font into the window's; the test asks it about
    // the same application font instead of naming a family, which differs from system to system.
    QCOMPARE(font, windowFont(QApplication::font()));
    QVERIFY(font.pointSizeF() >= 8.0);
    for (const char* name : controlNames) {
        if (QLatin1String(name) != QLatin1String("statusIcon")) {
            QCOMPARE(control<QWidget>(name)->font(), font);
        }
    }
    // Measures with the font that the controls really have. The box must be wide enough for the
    // first line of the summary and high enough for its four lines, so the layout has to grow when
    // a font needs more room.
    const QFontMetrics metrics(font);
    const QRect box = control<QLabel>("infoText")->geometry();
    QVERIFY(metrics.horizontalAdvance(goodSummary.section('\n', 0, 0)) <= box.width());
    QVERIFY(4 * metrics.lineSpacing() <= box.height());
    QVERIFY(window_->scale().factor >= 1.0);
}

// The third line names the build. QT_VERSION_STR and the compiler's macros are fixed when this
// test is compiled, so it has to be built with the same Qt headers and the same compiler as the
// code that makes the text.
void MainWindowTest::aboutTextNamesReleaseCreditAndBuild() {
    const QStringList lines = aboutText().split('\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("Vindle 1.11 (20.12.2026)"));
    QVERIFY(lines[1].contains(QStringLiteral("the Vindle developers")));
    QVERIFY2(lines[2].contains(QStringLiteral("Qt " QT_VERSION_STR)), qPrintable(lines[2]));
#if defined(__clang__)
    // Clang defines __GNUC__ too, so it has to be asked for first; otherwise its builds would be
    // checked for GCC's name.
    QVERIFY2(lines[2].contains(QStringLiteral("Clang")), qPrintable(lines[2]));
#elif defined(__GNUC__)
    QVERIFY2(lines[2].contains(QStringLiteral("GCC " __VERSION__)), qPrintable(lines[2]));
#endif
}

// One complete describe() per situation, in the order that function writes its lines. The
// situation travels as an int and is cast back by the test.
void MainWindowTest::stateTable_data() {
    QTest::addColumn<int>("situation");
    QTest::addColumn<QStringList>("expected");
    const QString path = qPath(goodImage_);
    QTest::newRow("after creation") << int(Created)
                                    << QStringList{"openButton on default",
                                                   "closeButton off",
                                                   "saveReportButton off",
                                                   "quitButton on",
                                                   "infoGroup on",
                                                   "infoText on [" + aboutText() + "]",
                                                   "statusIcon on []",
                                                   "modulesLabel off [Resident modules:]",
                                                   "moduleList off rows 0 selected 0",
                                                   "moduleGroup off",
                                                   "moduleDetails off [" + idleDetails + "]",
                                                   "extractButton off",
                                                   "icon 0",
                                                   "drops 1",
                                                   "held 0",
                                                   "path ",
                                                   "focus openButton"};
    // A refusal leaves the window as it was after creation but for the text, the icon and the
    // path. The path of the refused file is kept, so the next Open... starts there, as
    // cancelledDialogsChangeNothing_data expects.
    QTest::newRow("after a failure") << int(Failed)
                                     << QStringList{"openButton on default",
                                                    "closeButton off",
                                                    "saveReportButton off",
                                                    "quitButton on",
                                                    "infoGroup on",
                                                    "infoText on [" + wrongSizeShown + "]",
                                                    "statusIcon on []",
                                                    "modulesLabel off [Resident modules:]",
                                                    "moduleList off rows 0 selected 0",
                                                    "moduleGroup off",
                                                    "moduleDetails off [" + idleDetails + "]",
                                                    "extractButton off",
                                                    "icon 1",
                                                    "drops 1",
                                                    "held 0",
                                                    "path " + qPath(wrongSize_),
                                                    "focus openButton"};
    // Loading swaps the roles: Open... and drops go off, Close, Save report... and the list come
    // on, and the focus with the default look moves from Open... to Close, because a disabled
    // button can keep neither. Nothing is chosen yet, so the module box and Extract... stay off.
    QTest::newRow("after a success") << int(Loaded)
                                     << QStringList{"openButton off",
                                                    "closeButton on default",
                                                    "saveReportButton on",
                                                    "quitButton on",
                                                    "infoGroup on",
                                                    "infoText on [" + goodSummary + "]",
                                                    "statusIcon on []",
                                                    "modulesLabel on [Resident modules: 43]",
                                                    "moduleList on rows 43 selected 0",
                                                    "moduleGroup off",
                                                    "moduleDetails off [" + idleDetails + "]",
                                                    "extractButton off",
                                                    "icon 2",
                                                    "drops 0",
                                                    "held 1",
                                                    "path " + path,
                                                    "focus closeButton"};
    // A wrong checksum is a verdict and not a refusal: the image is held and its modules are
    // listed as after a success. Just the text, the icon and the path tell the two rows apart.
    QTest::newRow("after a BAD checksum") << int(LoadedBad)
                                          << QStringList{"openButton off",
                                                         "closeButton on default",
                                                         "saveReportButton on",
                                                         "quitButton on",
                                                         "infoGroup on",
                                                         "infoText on [" + badSummary + "]",
                                                         "statusIcon on []",
                                                         "modulesLabel on [Resident modules: 43]",
                                                         "moduleList on rows 43 selected 0",
                                                         "moduleGroup off",
                                                         "moduleDetails off [" + idleDetails + "]",
                                                         "extractButton off",
                                                         "icon 1",
                                                         "drops 0",
                                                         "held 1",
                                                         "path " + qPath(badImage_),
                                                         "focus closeButton"};
    // Choosing a row turns on the module box, its text and Extract.... The focus is on the list
    // while Close remains the default button, so these two lines differ on purpose.
    QTest::newRow("after a selection")
        << int(Selected)
        << QStringList{"openButton off",
                       "closeButton on default",
                       "saveReportButton on",
                       "quitButton on",
                       "infoGroup on",
                       "infoText on [" + goodSummary + "]",
                       "statusIcon on []",
                       "modulesLabel on [Resident modules: 43]",
                       "moduleList on rows 43 selected 1",
                       "moduleGroup on",
                       "moduleDetails on [ Version: module01 40.1 (1.5.93)\nAddress: F80100\n"
                       "    Type: Library\n  Priority: 0]",
                       "extractButton on",
                       "icon 2",
                       "drops 0",
                       "held 1",
                       "path " + path,
                       "focus moduleList"};
    // Close brings back the state after creation except for the path, which still names the closed
    // image.
    QTest::newRow("after Close") << int(ClosedAgain)
                                 << QStringList{"openButton on default",
                                                "closeButton off",
                                                "saveReportButton off",
                                                "quitButton on",
                                                "infoGroup on",
                                                "infoText on [" + aboutText() + "]",
                                                "statusIcon on []",
                                                "modulesLabel off [Resident modules:]",
                                                "moduleList off rows 0 selected 0",
                                                "moduleGroup off",
                                                "moduleDetails off [" + idleDetails + "]",
                                                "extractButton off",
                                                "icon 0",
                                                "drops 1",
                                                "held 0",
                                                "path " + path,
                                                "focus openButton"};
}

// Compares the whole snapshot, then the picture in the status icon, since describe() gives no more
// than its number. An error box would be a second report of what the information box already says,
// so none may have been asked for.
void MainWindowTest::stateTable() {
    QFETCH(int, situation);
    QFETCH(QStringList, expected);
    reach(Situation(situation));
    QCOMPARE(describe(), expected);
    // The status icon shows the picture of its kind.
    QCOMPARE(control<QLabel>("statusIcon")->pixmap().toImage(),
             statusPixmap(window_->statusIcon()).toImage());
    QVERIFY(dialogs_->errorBoxes.empty());
}

// The first name is where the focus stands at the start, and each further one is where one more
// key press leads. Disabled controls are passed over, so Idle has two stops and gives the same
// list in both directions, while Loaded has four and shows a real reversal.
void MainWindowTest::tabOrder_data() {
    QTest::addColumn<int>("situation");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<QStringList>("focus");
    QTest::newRow("Idle") << int(Created) << false
                          << QStringList{"openButton", "quitButton", "openButton"};
    QTest::newRow("Idle, Shift+Tab")
        << int(Created) << true << QStringList{"openButton", "quitButton", "openButton"};
    QTest::newRow("Loaded") << int(Loaded) << false
                            << QStringList{"closeButton", "saveReportButton", "quitButton",
                                           "moduleList", "closeButton"};
    QTest::newRow("Loaded, Shift+Tab") << int(Loaded) << true
                                       << QStringList{"closeButton", "moduleList", "quitButton",
                                                      "saveReportButton", "closeButton"};
    // With a row chosen, Extract... is enabled and joins the round after the list. This is the
    // longest round, with five stops, and it starts at the list because the click that chose the
    // row left the focus there.
    QTest::newRow("Loaded with a row selected")
        << int(Selected) << false << QStringList{"moduleList",       "extractButton", "closeButton",
                                                 "saveReportButton", "quitButton",    "moduleList"};
}

void MainWindowTest::tabOrder() {
    QFETCH(int, situation);
    QFETCH(bool, backwards);
    QFETCH(QStringList, focus);
    reach(Situation(situation));
    QCOMPARE(focusName(), focus.front());
    for (qsizetype step = 1; step < focus.size(); ++step) {
        if (backwards) {
            // Qt delivers Shift+Tab as a key of its own, Key_Backtab with Shift held, and not as
            // Key_Tab with a modifier.
            press(Qt::Key_Backtab, Qt::ShiftModifier);
        } else {
            press(Qt::Key_Tab);
        }
        QCOMPARE(focusName(), focus[step]);
        // A button reached by Tab becomes the remembered one, with the default look.
        if (auto* reached = qobject_cast<QPushButton*>(QApplication::focusWidget())) {
            // Reached for buttons alone: on the list the cast gives null and the button remembered
            // before stays. The loop then makes sure that the default look has moved and was not
            // merely added to a second button.
            QCOMPARE(window_->rememberedButton(), reached);
            for (const char* name : buttonNames) {
                QCOMPARE(button(name)->isDefault(), button(name) == reached);
            }
        }
    }
}

// The dialogs column lists the mode of each file dialog the keys bring up. No answers are queued
// for them, so they count as cancelled, and held tells whether an image is still open at the end.
void MainWindowTest::keys_data() {
    QTest::addColumn<int>("situation");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QList<int>>("dialogs");
    QTest::addColumn<bool>("held");
    QTest::addColumn<bool>("visible");
    const int open = int(FileDialogMode::OpenImage);
    const int report = int(FileDialogMode::SaveReport);
    QTest::newRow("Enter at start: Open...")
        << int(Created) << QList<int>{Qt::Key_Enter} << QList<int>{open} << false << true;
    QTest::newRow("Return after loading: Close")
        << int(Loaded) << QList<int>{Qt::Key_Return} << QList<int>{} << false << true;
    QTest::newRow("Tab, Enter: Save report...")
        << int(Loaded) << QList<int>{Qt::Key_Tab, Qt::Key_Enter} << QList<int>{report} << true
        << true;
    QTest::newRow("Tab, Tab, Return: Quit")
        << int(Loaded) << QList<int>{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return} << QList<int>{}
        << false << false;
    // Close is the default button here, and Enter in a list would commonly click the default. That
    // held stays true shows that it does not.
    QTest::newRow("Enter on the list: nothing")
        << int(Selected) << QList<int>{Qt::Key_Enter, Qt::Key_Return} << QList<int>{} << true
        << true;
    QTest::newRow("Esc: nothing") << int(Loaded) << QList<int>{Qt::Key_Escape} << QList<int>{}
                                  << true << true;
    QTest::newRow("Esc at start: nothing")
        << int(Created) << QList<int>{Qt::Key_Escape} << QList<int>{} << false << true;
}

void MainWindowTest::keys() {
    QFETCH(int, situation);
    QFETCH(QList<int>, keys);
    QFETCH(QList<int>, dialogs);
    QFETCH(bool, held);
    QFETCH(bool, visible);
    reach(Situation(situation));
    // Questions asked on the way into the situation, such as the Open... of Loaded, are not the
    // keys' doing, so counting starts here.
    const std::size_t asked = dialogs_->fileQuestions.size();
    for (int key : keys) {
        press(Qt::Key(key));
    }
    QList<int> modes;
    for (std::size_t i = asked; i < dialogs_->fileQuestions.size(); ++i) {
        modes << int(dialogs_->fileQuestions[i].mode);
    }
    QCOMPARE(modes, dialogs);
    QCOMPARE(window_->windowState() == WindowState::Loaded, held);
    QCOMPARE(window_->isVisible(), visible);
}

// tabs is the number of Tab presses after the situation is reached. From Loaded, one leads from
// Close to Save report...; three lead over Save report... and Quit to the list, so Quit is the
// last button passed and the one remembered.
void MainWindowTest::focusReturnsToRememberedButton_data() {
    QTest::addColumn<int>("situation");
    QTest::addColumn<int>("tabs");
    QTest::addColumn<bool>("throughDialog");
    QTest::addColumn<QString>("remembered");
    QTest::newRow("after the Open... dialog") << int(Created) << 0 << true << "openButton";
    QTest::newRow("after the Save report... dialog")
        << int(Loaded) << 1 << true << "saveReportButton";
    QTest::newRow("from the list, after another window")
        << int(Selected) << 0 << false << "closeButton";
    QTest::newRow("from the list reached by Tab, after another window")
        << int(Loaded) << 3 << false << "quitButton";
}

void MainWindowTest::focusReturnsToRememberedButton() {
    QFETCH(int, situation);
    QFETCH(int, tabs);
    QFETCH(bool, throughDialog);
    QFETCH(QString, remembered);
    reach(Situation(situation));
    for (int i = 0; i < tabs; ++i) {
        press(Qt::Key_Tab);
    }
    if (throughDialog) {
        // The dialog takes the keyboard while it is up; the user cancels it.
        dialogs_->whileOpen = [this] { activateAgain(); };
        const std::size_t asked = dialogs_->fileQuestions.size();
        press(Qt::Key_Enter);
        // Makes sure that Enter really brought up the dialog. Otherwise activateAgain would not
        // have run, and the focus would be found in place without ever having been taken away.
        QCOMPARE(dialogs_->fileQuestions.size(), asked + 1);
    } else {
        // Starting on the list is the point of this branch: coming back from another window, the
        // focus goes to the remembered button and not back to the list.
        QCOMPARE(focusName(), QStringLiteral("moduleList"));
        activateAgain();
    }
    QCOMPARE(focusName(), remembered);
    QCOMPARE(window_->rememberedButton(), button(qPrintable(remembered)));
    QVERIFY(button(qPrintable(remembered))->isDefault());
}

// accepted tells whether the window took the drop, held whether an image came of it. The two
// differ for a folder or a missing file: the drop is taken, and the failure is then shown in the
// box.
void MainWindowTest::drops_data() {
    QTest::addColumn<bool>("loadedFirst");
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("held");
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("path");
    const QUrl good = QUrl::fromLocalFile(qPath(goodImage_));
    const QUrl bad = QUrl::fromLocalFile(qPath(badImage_));
    const QUrl folder = QUrl::fromLocalFile(qPath(folder_));
    // Nothing creates this file, so the path is well formed but opening it fails.
    const QUrl missing = QUrl::fromLocalFile(qPath(testing::tempPath("missing.rom")));
    QTest::newRow("three files: the first is analysed")
        << false << QList<QUrl>{good, bad, QUrl::fromLocalFile(qPath(wrongSize_))} << true << true
        << goodSummary << qPath(goodImage_);
    QTest::newRow("a folder first: the drop failure")
        << false << QList<QUrl>{folder, good} << true << false << dropFailureShown
        << qPath(folder_);
    QTest::newRow("a file that is not there") << false << QList<QUrl>{missing} << true << false
                                              << dropFailureShown << missing.toLocalFile();
    QTest::newRow("a pipe with no writer: no wait, the size text")
        << false << QList<QUrl>{QUrl::fromLocalFile(qPath(pipe_))} << true << false
        << wrongSizeShown << qPath(pipe_);
    // An address that is no local file is passed over in the search for the first file. The next
    // row has nothing else to offer, so there the drag is refused and the text and the path stay
    // as after creation.
    QTest::newRow("a web address before a file: the file")
        << false << QList<QUrl>{QUrl("https://example.org/kick.rom"), good} << true << true
        << goodSummary << qPath(goodImage_);
    QTest::newRow("only a web address: refused")
        << false << QList<QUrl>{QUrl("https://example.org/kick.rom")} << false << false
        << aboutText() << QString();
    QTest::newRow("while Loaded: refused")
        << true << QList<QUrl>{bad} << false << true << goodSummary << qPath(goodImage_);
}

void MainWindowTest::drops() {
    QFETCH(bool, loadedFirst);
    QFETCH(QList<QUrl>, urls);
    QFETCH(bool, accepted);
    QFETCH(bool, held);
    QFETCH(QString, info);
    QFETCH(QString, path);
    if (loadedFirst) {
        reach(Loaded);
    }
    // The return value covers the whole sequence of drop(): false can come from a window that
    // takes no drops, from a refused drag or from a refused drop.
    QCOMPARE(drop(urls), accepted);
    QCOMPARE(window_->windowState() == WindowState::Loaded, held);
    QCOMPARE(labelText("infoText"), info);
    QCOMPARE(qPath(window_->pathBuffer()), path);
    // Follows up the rows in which opening failed. The drop of the pipe ends with the size text
    // and is left out here.
    if (info == dropFailureShown) {
        QCOMPARE(window_->statusIcon(), StatusIcon::Error);
        // Still Idle: the next drop is taken, and the next dialog starts at the refused path.
        QVERIFY(window_->acceptDrops());
        QVERIFY(button("openButton")->isEnabled());
        QTest::mouseClick(button("openButton"), Qt::LeftButton);
        // The click asks for a file and gets a cancel, as no answer is queued. What counts is the
        // path the question started from: the one that was just refused.
        QCOMPARE(dialogs_->fileQuestions.back().initialPath, path);
    }
}

// initialPath is the shared path at that moment: empty in a new window, the refused file after a
// failure and the open image afterwards, even for the two commands that save.
void MainWindowTest::cancelledDialogsChangeNothing_data() {
    QTest::addColumn<int>("situation");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("initialPath");
    QTest::newRow("the first Open...")
        << int(Created) << "openButton" << int(FileDialogMode::OpenImage) << QString();
    QTest::newRow("Open... after a failure")
        << int(Failed) << "openButton" << int(FileDialogMode::OpenImage) << qPath(wrongSize_);
    QTest::newRow("Save report...") << int(Loaded) << "saveReportButton"
                                    << int(FileDialogMode::SaveReport) << qPath(goodImage_);
    QTest::newRow("Extract...") << int(Selected) << "extractButton"
                                << int(FileDialogMode::SaveModule) << qPath(goodImage_);
}

void MainWindowTest::cancelledDialogsChangeNothing() {
    QFETCH(int, situation);
    QFETCH(QString, command);
    QFETCH(int, mode);
    QFETCH(QString, initialPath);
    reach(Situation(situation));
    const std::size_t asked = dialogs_->fileQuestions.size();
    // The first click gives the button the focus and the default look, which is a change of its
    // own. The snapshot is therefore taken after it, and a second cancelled click is held against
    // it.
    QTest::mouseClick(button(qPrintable(command)), Qt::LeftButton);
    const QStringList before = describe();
    QTest::mouseClick(button(qPrintable(command)), Qt::LeftButton);
    QCOMPARE(describe(), before);
    // Both clicks must have asked. A button that did nothing would pass the comparison above as
    // well.
    QCOMPARE(dialogs_->fileQuestions.size(), asked + 2);
    const FakeDialogs::FileQuestion& question = dialogs_->fileQuestions.back();
    QCOMPARE(question.owner, window_.get());
    QCOMPARE(int(question.mode), mode);
    QCOMPARE(question.initialPath, initialPath);
    QVERIFY(dialogs_->errorBoxes.empty());
}

// The modules lie 0x100 bytes apart from F80100 on, so row r shows F80100 + r x 0x100: row 42
// gives F80100 + 2A00 = F82B00. Rows 3 to 42 are the generated module01 to module40, hence the
// name module40 in row 42.
void MainWindowTest::selectedRowShowsItsDetails() {
    open(detailsImage_);
    const struct {
        bool byKey;
        int row;
        QString details;
    } steps[] = {
        {false, 0,
         " Version: exec 40.10 (15.7.93)\nAddress: F80100\n    Type: Library\n  Priority: 105"},
        {true, 1,
         " Version: strap 40.1 (1.5.93)\nAddress: F80200\n    Type: Task\n  Priority: -60"},
        {true, 2,
         " Version: thing 40.1 (1.5.93)\nAddress: F80300\n    Type: Unknown\n  Priority: -128"},
        {false, 42,
         " Version: module40 40.1 (1.5.93)\nAddress: F82B00\n    Type: Library\n"
         "  Priority: 0"},
        {true, 41,
         " Version: module39 40.1 (1.5.93)\nAddress: F82A00\n    Type: Library\n"
         "  Priority: 0"},
    };
    for (const auto& step : steps) {
        if (step.byKey) {
            // One key press moves one row, so a step by key has to be next to the row before it: 0
            // to 1 to 2 downwards, and from 42 up to 41. The jump to 42 is made by a click.
            press(step.row > list()->currentRow() ? Qt::Key_Down : Qt::Key_Up);
        } else {
            selectRow(step.row);
        }
        QCOMPARE(list()->currentRow(), step.row);
        QCOMPARE(labelText("moduleDetails"), step.details);
        QVERIFY(control<QWidget>("moduleDetails")->isEnabled());
        QVERIFY(control<QWidget>("moduleGroup")->isEnabled());
        QVERIFY(button("extractButton")->isEnabled());
        // The keyboard stays on the list; Extract... is enabled but not focused.
        QCOMPARE(focusName(), QStringLiteral("moduleList"));
        QCOMPARE(window_->rememberedButton(), button("closeButton"));
    }
}

// The image lists zeta, «mid» and alpha, so a sorted list would come out in another order. The
// bytes AB, BB and A9 are «, » and © in ISO-8859-1; read as UTF-8 they would be invalid and the
// comparisons would fail.
void MainWindowTest::moduleListKeepsImageOrderAndLatin1Names() {
    open(latinImage_);
    QCOMPARE(window_->windowState(), WindowState::Loaded);
    QStringList rows;
    for (int i = 0; i < list()->count(); ++i) {
        rows << list()->item(i)->text();
    }
    QCOMPARE(rows,
             (QStringList{"zeta.library", QString::fromUtf8("«mid».device"), "alpha.resource"}));
    QCOMPARE(labelText("modulesLabel"), QStringLiteral("Resident modules: 3"));
    QCOMPARE(labelText("infoText").split('\n').first(),
             QStringLiteral("Custom Kickstart 3.1 (40.63)"));
    selectRow(0);
    QVERIFY(
        labelText("moduleDetails").startsWith(QString::fromUtf8(" Version: zeta 1.0 © 2024\n")));
    QVERIFY(!list()->isSortingEnabled());
    // Three rows need no scrolling, so the bar has to be there by policy and not by need. The room
    // for the rows then does not depend on their number.
    QCOMPARE(list()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

// The list takes the button colour as its background when it is created and keeps it. Both colour
// groups are checked, because the list is disabled as long as no image is open and would otherwise
// change its look on loading.
void MainWindowTest::listBackgroundIsReadOnce() {
    const QColor face = window_->palette().color(QPalette::Button);
    QCOMPARE(list()->palette().color(QPalette::Active, QPalette::Base), face);
    QCOMPARE(list()->palette().color(QPalette::Disabled, QPalette::Base), face);
    const QColor text = list()->palette().color(QPalette::Active, QPalette::Text);
    QCOMPARE(text, QApplication::palette().color(QPalette::Active, QPalette::Text));

    // The system colours change while the program runs: the window follows, the list does not.
    const QPalette original = QApplication::palette();
    QPalette changed = original;
    // Only the button colour changes. The window has to show the new one while the list still has
    // the colour read at the start, which tells a copied value from one that is looked up again.
    changed.setColor(QPalette::Button, QColor(0x12, 0x34, 0x56));
    QApplication::setPalette(changed);
    QCoreApplication::processEvents();
    QCOMPARE(window_->palette().color(QPalette::Button), QColor(0x12, 0x34, 0x56));
    QCOMPARE(list()->palette().color(QPalette::Active, QPalette::Base), face);
    // The palette belongs to the whole application, so it would otherwise carry over into the
    // windows of later tests.
    QApplication::setPalette(original);
}

// An empty caption stands for a write that succeeds. Failures come in two kinds with different
// texts: in a missing folder the file cannot be opened, while /dev/full, a Linux device, opens
// normally and then reports a full disk on writing.
void MainWindowTest::writesExactlyTheCoresBytes_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    const QString cannotOpen =
        QStringLiteral("Can't open this file for write.\nMaybe its used by other program.");
    const QString cannotWrite =
        QStringLiteral("Can't write data to this file.\nMaybe disk has read/write errors.");
    const QString missingFolder = qPath(testing::tempPath("no such folder"));
    const QString report = qPath(testing::tempPath("report.txt"));
    const QString module = qPath(testing::tempPath("module.bin"));
    QTest::newRow("Save report...")
        << "saveReportButton" << report << false << QString() << QString();
    QTest::newRow("Save report... over an existing file")
        << "saveReportButton" << report << true << QString() << QString();
    QTest::newRow("Extract...") << "extractButton" << module << false << QString() << QString();
    QTest::newRow("Extract... over an existing file")
        << "extractButton" << module << true << QString() << QString();
    QTest::newRow("Save report... into a missing folder")
        << "saveReportButton" << missingFolder + "/report.txt" << false
        << "Error saving report file" << cannotOpen;
    QTest::newRow("Save report... onto a full disk")
        << "saveReportButton"
        << "/dev/full" << false << "Error saving report file" << cannotWrite;
    QTest::newRow("Extract... into a missing folder")
        << "extractButton" << missingFolder + "/module.bin" << false
        << "Error saving resident module file" << cannotOpen;
    QTest::newRow("Extract... onto a full disk")
        << "extractButton"
        << "/dev/full" << false << "Error saving resident module file" << cannotWrite;
}

void MainWindowTest::writesExactlyTheCoresBytes() {
    QFETCH(QString, command);
    QFETCH(QString, target);
    QFETCH(bool, existing);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    const std::string targetPath = QFile::encodeName(target).toStdString();
    // Starts without a file from an earlier row, which is no error for remove() when there is
    // none. The device is left out because it is not the test's to delete.
    if (target != QLatin1String("/dev/full")) {
        std::filesystem::remove(targetPath);
    }
    if (existing) {
        // Fills the file with 16,384 bytes of 'x' that must be gone afterwards: any left behind
        // the new contents would fail the comparison of the whole file. The stream is a temporary,
        // so it is flushed and closed at the end of this statement, before the window writes.
        std::ofstream(targetPath) << std::string(0x4000, 'x');
    }
    open(detailsImage_);
    // Row 2 and result.modules[2] below are the same module, because the list keeps the order of
    // the image.
    selectRow(2);
    // A first try is cancelled, so the command's button holds the keyboard as after any click.
    QTest::mouseClick(button(qPrintable(command)), Qt::LeftButton);
    const QStringList before = describe();
    dialogs_->answers.push_back(target);
    QTest::mouseClick(button(qPrintable(command)), Qt::LeftButton);

    // A second analysis of the same file, made without the window, gives the expected bytes. The
    // test thus says that the window writes what the core makes and does not repeat the format of
    // the report.
    AnalysisOutcome expected = analyseImage(detailsImage_);
    QVERIFY(expected.succeeded());
    const AnalysisResult& result = expected.value();
    if (caption.isEmpty()) {
        QVERIFY(dialogs_->errorBoxes.empty());
        std::string bytes;
        if (command == QLatin1String("saveReportButton")) {
            bytes = composeReport(result);
        } else {
            // A view into the bytes held by expected, which has to stay alive until they have been
            // copied into the string.
            const Bytes module = moduleBytes(result.image.bytes(), result.modules[2]);
            bytes.assign(module.begin(), module.end());
            QCOMPARE(bytes.size(),
                     std::size_t{result.modules[2].endOffset - result.modules[2].startOffset});
            // A module begins with its resident tag, whose first word is the match word 0x4AFC, so
            // the extract has to start with those two bytes.
            QVERIFY(bytes.starts_with("\x4A\xFC"));
        }
        QCOMPARE(testing::readFile(targetPath), bytes);
    } else {
        QCOMPARE(dialogs_->errorBoxes.size(), std::size_t{1});
        QCOMPARE(dialogs_->errorBoxes[0].owner, window_.get());
        QCOMPARE(dialogs_->errorBoxes[0].caption, caption);
        QCOMPARE(dialogs_->errorBoxes[0].text, text);
        if (target != QLatin1String("/dev/full")) {
            // When opening fails nothing may appear at the target.
            QVERIFY(!std::filesystem::exists(targetPath));
        }
    }
    // A write, good or failed, changes nothing in the window but the shared path.
    QStringList after = describe();
    // The path now names the target, even after a failed write. It is checked here on its own and
    // then put back in the next line, so that the remaining lines can be compared with the earlier
    // snapshot as a whole.
    QCOMPARE(after.filter(QRegularExpression("^path ")), QStringList{"path " + target});
    after.replaceInStrings(QRegularExpression("^path .*"), "path " + qPath(detailsImage_));
    QCOMPARE(after, before);
}

void MainWindowTest::longPathIsUsedWhole() {
    // Deeper than the 260 characters a path once had to fit in.
    std::filesystem::path folder = testing::tempPath("long");
    while (folder.string().size() < 300) {
        folder /= "a folder with a long name for paths";
    }
    // The loop adds 35 characters and a separator at a time until the path has 300 or more. No
    // single name comes near the 255 bytes that Linux file systems commonly allow for one, so it
    // is the whole path that is long.
    std::filesystem::create_directories(folder);
    const std::string image = (folder / "kickstart 3.1.rom").string();
    std::filesystem::copy_file(goodImage_, image,
                               std::filesystem::copy_options::overwrite_existing);
    open(image);
    QCOMPARE(window_->windowState(), WindowState::Loaded);
    QCOMPARE(window_->pathBuffer(), image);
    const std::string report = (folder / "report.txt").string();
    dialogs_->answers.push_back(qPath(report));
    QTest::mouseClick(button("saveReportButton"), Qt::LeftButton);
    // The save dialog is given the whole path of the image as its start, with nothing cut off.
    QCOMPARE(dialogs_->fileQuestions.back().initialPath, qPath(image));
    QVERIFY(dialogs_->errorBoxes.empty());
    QVERIFY(std::filesystem::file_size(report) > 0);
}

// Two commands times three ways of naming the image make six rows. A second name is the hardest to
// notice: a hard link has another path and nothing to resolve, so comparing paths cannot find it,
// but the identity of the file can.
void MainWindowTest::neverSavesOverTheOpenImage_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("how");
    for (const char* command : {"saveReportButton", "extractButton"}) {
        for (const char* how : {"by its name", "through a link", "by a second name"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(command, how))) << command << how;
        }
    }
}

void MainWindowTest::neverSavesOverTheOpenImage() {
    QFETCH(QString, command);
    QFETCH(QString, how);
    const std::filesystem::path folder = testing::tempPath("never over the image");
    // Each row begins with an empty folder. copy_file, create_symlink and create_hard_link fail
    // when their target exists, and the count of directory entries further down would be wrong
    // too.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string image = (folder / "kick13.rom").string();
    std::filesystem::copy_file(goodImage_, image);
    std::string target = image;
    if (how == QLatin1String("through a link")) {
        target = (folder / "link.rom").string();
        std::filesystem::create_symlink(image, target);
    } else if (how == QLatin1String("by a second name")) {
        target = (folder / "second.rom").string();
        std::filesystem::create_hard_link(image, target);
    }
    // The contents before any attempt. Since all three targets lead to this file, reading it again
    // shows whether something was written through one of them.
    const std::string bytes = testing::readFile(image);
    open(image);
    QCOMPARE(window_->windowState(), WindowState::Loaded);
    if (command == QLatin1String("extractButton")) {
        selectRow(0);
    }
    // A first try is cancelled, so the command's button holds the keyboard as after any click.
    QTest::mouseClick(button(qPrintable(command)), Qt::LeftButton);
    const QStringList before = describe();
    // Confirmed, the open image is refused and the dialog comes back with the name; cancelled
    // then, nothing is written.
    dialogs_->checkAnswers = true;
    const std::size_t asked = dialogs_->fileQuestions.size();
    // One answer for two questions: the first gets the image and is refused, the second finds the
    // queue empty and counts as cancelled. Hence the two questions expected below.
    dialogs_->answers = {qPath(target)};
    QTest::mouseClick(button(qPrintable(command)), Qt::LeftButton);
    QCOMPARE(dialogs_->fileQuestions.size(), asked + 2);
    QCOMPARE(dialogs_->fileQuestions[asked].initialPath, qPath(image));
    // The second dialog starts from the name that was refused and not from the image's own path,
    // which differ for a link and a second name.
    QCOMPARE(dialogs_->fileQuestions[asked + 1].initialPath, qPath(target));
    // The identity of the open image reaches the dialog with the question, so that the answer can
    // be held against it there.
    QCOMPARE(dialogs_->fileQuestions[asked].openImage, fileIdentity(image));
    QCOMPARE(dialogs_->told.size(), std::size_t{1});
    QCOMPARE(dialogs_->told[0],
             QString::fromStdString(std::filesystem::path(target).filename().string()) +
                 "\nThis is the open Kickstart image.\nPlease give another file name.");
    QVERIFY(dialogs_->errorBoxes.empty());
    QCOMPARE(testing::readFile(image), bytes);
    // Counts what is in the folder: the image, and the link or second name where there is one. A
    // further entry would be something left behind by the refused attempt.
    QCOMPARE(std::distance(std::filesystem::directory_iterator(folder),
                           std::filesystem::directory_iterator()),
             how == QLatin1String("by its name") ? 1 : 2);
    QCOMPARE(describe(), before);
    // Another name is written as usual.
    const std::string other = (folder / "other.out").string();
    dialogs_->answers = {qPath(target), qPath(other)};
    QTest::mouseClick(button(qPrintable(command)), Qt::LeftButton);
    // told is not cleared in between, so 2 means one more refusal. The second answer went through
    // without a word: other.out does not exist yet, so there is nothing to ask about overwriting.
    QCOMPARE(dialogs_->told.size(), std::size_t{2});
    QVERIFY(dialogs_->errorBoxes.empty());
    QVERIFY(std::filesystem::file_size(other) > 0);
    QCOMPARE(testing::readFile(image), bytes);
    // After Close no image is held, and nothing is refused for being it.
    QTest::mouseClick(button("closeButton"), Qt::LeftButton);
    QCOMPARE(window_->windowState(), WindowState::Idle);
}

void MainWindowTest::quitReleasesTheImage() {
    for (bool byQuit : {true, false}) {
        // Both ways of ending are tried in one test, so the window is replaced by hand for each
        // round. In the first this merely repeats what the framework has just done.
        cleanup();
        init();
        reach(Loaded);
        if (byQuit) {
            QTest::mouseClick(button("quitButton"), Qt::LeftButton);
        } else {
            window_->close();  // the close box and Alt+F4 end here
        }
        QVERIFY(!window_->isVisible());
        // The window object lives on in window_ after it has been closed, so its state can still
        // be read: the image has to be given up on closing and not first on destruction.
        QCOMPARE(window_->windowState(), WindowState::Idle);
    }
}

// Each of these would leave an ordinary list of this kind without a chosen row or try to.
// Extract... works on the chosen row, so it must not be lost while the details still show it.
void MainWindowTest::chosenRowStaysChosen_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Ctrl+click on the chosen row") << "ctrl-click";
    QTest::newRow("Ctrl+Space on the chosen row") << "ctrl-space";
    QTest::newRow("a click below the last row") << "below";
}

void MainWindowTest::chosenRowStaysChosen() {
    QFETCH(QString, how);
    open(latinImage_);  // three rows: the list has room below them
    selectRow(1);
    const QString details = labelText("moduleDetails");
    QListWidget* rows = list();
    if (how == QLatin1String("ctrl-click")) {
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          rows->visualItemRect(rows->item(1)).center());
    } else if (how == QLatin1String("ctrl-space")) {
        QTest::keyClick(rows, Qt::Key_Space, Qt::ControlModifier);
    } else {
        // Five pixels above the lower edge of the viewport. With three rows in the list that is
        // empty space, so the click hits no item.
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(20, rows->viewport()->height() - 5));
    }
    QCOMPARE(rows->selectedItems().size(), 1);
    QCOMPARE(rows->row(rows->selectedItems().front()), 1);
    QCOMPARE(labelText("moduleDetails"), details);
    QVERIFY(button("extractButton")->isEnabled());
    // Extract... writes the module that looks chosen.
    const std::string target = testing::tempPath("chosen.bin");
    std::filesystem::remove(target);
    dialogs_->answers.push_back(qPath(target));
    QTest::mouseClick(button("extractButton"), Qt::LeftButton);
    AnalysisOutcome expected = analyseImage(latinImage_);
    // The index 1 is the row chosen at the start. Comparing the whole file shows that the command
    // still uses that module and not merely that its button stayed enabled.
    const Bytes module = moduleBytes(expected.value().image.bytes(), expected.value().modules[1]);
    QCOMPARE(testing::readFile(target), std::string(module.begin(), module.end()));
}

// Each shortcut but Ctrl+Q is tried in a state where its button is enabled and in one where it is
// not; Quit is available in both. The rows with Selected also show that the keys work while the
// list has the focus.
void MainWindowTest::shortcutsActOnlyWhereTheirButtonIs_data() {
    QTest::addColumn<int>("situation");
    QTest::addColumn<int>("key");
    QTest::addColumn<QList<int>>("dialogs");
    QTest::addColumn<bool>("held");
    QTest::addColumn<bool>("visible");
    const int open = int(FileDialogMode::OpenImage);
    const int report = int(FileDialogMode::SaveReport);
    QTest::newRow("Ctrl+O at start: Open...")
        << int(Created) << int(Qt::Key_O) << QList<int>{open} << false << true;
    QTest::newRow("Ctrl+O while Loaded: nothing")
        << int(Loaded) << int(Qt::Key_O) << QList<int>{} << true << true;
    QTest::newRow("Ctrl+S while Loaded: Save report...")
        << int(Selected) << int(Qt::Key_S) << QList<int>{report} << true << true;
    QTest::newRow("Ctrl+S at start: nothing")
        << int(Created) << int(Qt::Key_S) << QList<int>{} << false << true;
    QTest::newRow("Ctrl+W while Loaded: Close")
        << int(Selected) << int(Qt::Key_W) << QList<int>{} << false << true;
    QTest::newRow("Ctrl+W at start: nothing")
        << int(Created) << int(Qt::Key_W) << QList<int>{} << false << true;
    QTest::newRow("Ctrl+Q: Quit") << int(Loaded) << int(Qt::Key_Q) << QList<int>{} << false
                                  << false;
}

void MainWindowTest::shortcutsActOnlyWhereTheirButtonIs() {
    QFETCH(int, situation);
    QFETCH(int, key);
    QFETCH(QList<int>, dialogs);
    QFETCH(bool, held);
    QFETCH(bool, visible);
    reach(Situation(situation));
    const std::size_t asked = dialogs_->fileQuestions.size();
    // Taken after the situation is reached, so that these values describe the moment before the
    // key press.
    const QString focusBefore = focusName();
    QPushButton* remembered = window_->rememberedButton();
    press(Qt::Key(key), Qt::ControlModifier);
    QList<int> modes;
    for (std::size_t i = asked; i < dialogs_->fileQuestions.size(); ++i) {
        modes << int(dialogs_->fileQuestions[i].mode);
    }
    QCOMPARE(modes, dialogs);
    QCOMPARE(window_->windowState() == WindowState::Loaded, held);
    QCOMPARE(window_->isVisible(), visible);
    // A cancelled dialog, or a key that does nothing, leaves the keyboard where it was.
    if (visible && held == (situation != int(Created))) {
        // The condition holds when the window is still open and the state is the one it started
        // in: Created holds no image, the other situations do. Ctrl+W on Selected ends with held
        // false where true would be the starting state, so it is skipped; closing moves the focus
        // on purpose.
        QCOMPARE(focusName(), focusBefore);
        QCOMPARE(window_->rememberedButton(), remembered);
    }
}

// An empty image means that nothing is opened. The words are what a screen reader says in place of
// the picture, and they tell more than the icon number: a refusal and a BAD checksum share an icon
// but not a word.
void MainWindowTest::controlsAreNamedForScreenReaders_data() {
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("word");
    QTest::newRow("Idle") << QString() << "information";
    QTest::newRow("refused") << qPath(wrongSize_) << "error";
    QTest::newRow("OK") << qPath(goodImage_) << "OK";
    QTest::newRow("BAD") << qPath(badImage_) << "BAD";
    // A CDTV extended ROM has no valid ROM checksum.
    QTest::newRow("NONE") << qPath(testing::writeTempFile(
                                 "none.rom",
                                 ImageBuilder(0x40000)
                                     .key({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x22, 0x03, 0xE9})
                                     .base(0xF00000)
                                     .modules(12)
                                     .checksum(ChecksumFix::Wrong)
                                     .build()))
                          << "NONE";
}

void MainWindowTest::controlsAreNamedForScreenReaders() {
    QFETCH(QString, image);
    QFETCH(QString, word);
    if (!image.isEmpty()) {
        dialogs_->answers.push_back(image);
        QTest::mouseClick(button("openButton"), Qt::LeftButton);
    }
    for (const char* name : controlNames) {
        QWidget* widget = control<QWidget>(name);
        // The name of the control is given as the message, since the failing line is the same for
        // the whole loop.
        QVERIFY2(!widget->accessibleName().isEmpty(), name);
        QVERIFY2(!widget->accessibleDescription().isEmpty(), name);
    }
    QCOMPARE(window_->statusWord(), word);
    QCOMPARE(control<QLabel>("statusIcon")->accessibleName(), "Status: " + word);
    // The boxes describe themselves by what they show.
    QCOMPARE(control<QLabel>("infoText")->accessibleDescription(), labelText("infoText"));
    QCOMPARE(control<QLabel>("modulesLabel")->accessibleDescription(), labelText("modulesLabel"));
    // The list is tied to its label.
    QCOMPARE(control<QLabel>("modulesLabel")->buddy(), list());
}

void MainWindowTest::summaryCanBeCopied() {
    reach(Selected);
    const QString focus = focusName();
    QLabel* info = control<QLabel>("infoText");
    // With this policy Qt builds the context menu from the widget's own actions, so the single
    // action checked next is the whole menu.
    QCOMPARE(info->contextMenuPolicy(), Qt::ActionsContextMenu);
    QCOMPARE(info->actions().size(), 1);
    QAction* copy = info->actions().front();
    QCOMPARE(copy->text(), QStringLiteral("Copy"));
    // Emptied first, so that a text left by an earlier copy cannot pass for the result of this
    // one.
    QGuiApplication::clipboard()->clear();
    copy->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), goodSummary);
    // Copying must not move the focus, and the box must not be able to take it, or it would become
    // a stop in the Tab order.
    QCOMPARE(focusName(), focus);
    QCOMPARE(info->focusPolicy(), Qt::NoFocus);
}

// Ctrl+C means the information box as long as a button has the focus, and the chosen row once the
// list has it. The menu keys, in contrast, are expected to open the box's menu in all three rows.
void MainWindowTest::copyAndMenuByKeyboard_data() {
    QTest::addColumn<int>("situation");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("copied");
    QTest::newRow("a failure, on Open...") << int(Failed) << "openButton" << wrongSizeShown;
    QTest::newRow("a summary, on Close") << int(Loaded) << "closeButton" << goodSummary;
    // The list copies its own row, as lists do.
    QTest::newRow("in the list: the row") << int(Selected) << "moduleList"
                                          << "module01.library";
}

void MainWindowTest::copyAndMenuByKeyboard() {
    QFETCH(int, situation);
    QFETCH(QString, focus);
    QFETCH(QString, copied);
    reach(Situation(situation));
    QCOMPARE(focusName(), focus);
    QGuiApplication::clipboard()->clear();
    press(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    // Shift+F10 and the Menu key open the information box's menu, wherever the focus is.
    for (const auto& [key, modifiers] :
         {std::pair(Qt::Key_F10, Qt::ShiftModifier), std::pair(Qt::Key_Menu, Qt::NoModifier)}) {
        press(key, modifiers);
        // Looked for straight after the key press, so the menu has to open without waiting for a
        // choice; one that ran its own event loop would keep press() from returning.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu != nullptr);
        QCOMPARE(menu->actions(), control<QLabel>("infoText")->actions());
        // Emptied again because Ctrl+C has just put the same text there in the rows with a button
        // focused.
        QGuiApplication::clipboard()->clear();
        menu->actions().front()->trigger();
        menu->close();
        // Closing may take a few rounds of the event loop. QTRY_VERIFY keeps it running until the
        // menu is gone, so the second key starts without an open popup.
        QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
        QCOMPARE(QGuiApplication::clipboard()->text(), labelText("infoText"));
    }
    QCOMPARE(focusName(), focus);
}

void MainWindowTest::oneControlLooksFocused() {
    reach(Selected);
    QCOMPARE(focusName(), QStringLiteral("moduleList"));
    // Close keeps the default role (Enter clicks it once the focus is back), but while the list
    // has the keyboard it looks like any other button.
    QPushButton* close = button("closeButton");
    QVERIFY(close->isDefault());
    // A reference button with the same text, font, size and parent, but without the focus or the
    // default role. If Close looks like any other button, the two pictures agree pixel by pixel.
    QPushButton plain(close->text(), window_.get());
    plain.setFont(close->font());
    // A style may draw an auto-default button differently, so the reference needs the same setting
    // for the comparison to be fair. It must not take the focus either, as the list has to keep
    // it.
    plain.setAutoDefault(true);
    plain.setFocusPolicy(Qt::NoFocus);
    plain.setGeometry(QRect(QPoint(0, 0), close->size()));
    plain.show();
    QCOMPARE(close->grab().toImage(), plain.grab().toImage());
    // The list shows the focus in its frame; once the focus has gone on, the frame is plain.
    const QImage focused = list()->grab().toImage();
    press(Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("extractButton"));
    const QImage unfocused = list()->grab().toImage();
    QCOMPARE(focused.size(), unfocused.size());
    // Compares the top row of pixels alone, which belongs to the frame. The inside of the list may
    // change too when the focus leaves, for instance in the colour of the chosen row, and would
    // prove nothing about the frame.
    QVERIFY(focused.copy(0, 0, focused.width(), 1) != unfocused.copy(0, 0, focused.width(), 1));
    // And the focused button looks so.
    QVERIFY(button("extractButton")->grab().toImage() != [&] {
        // The reference here lacks the focus, which is on the window's own Extract... button, and
        // everything else that shapes the picture is copied. The two pictures therefore have to
        // differ.
        QPushButton extract(QStringLiteral("Extract..."), window_.get());
        extract.setFont(close->font());
        extract.setAutoDefault(true);
        extract.setGeometry(button("extractButton")->geometry());
        extract.show();
        return extract.grab().toImage();
    }());
}

void MainWindowTest::screenReadersHearTheBoxes() {
    // No screen reader listens here; the test hears what the window tells one.
    std::vector<std::pair<QObject*, QAccessible::Event>> accessibleEvents;
    // The new texts in the order they were announced; the last check compares the most recent one
    // with what the box shows.
    QStringList inserted;
    window_->announce = [&](QAccessibleEvent* event) {
        // Keeps the object and the kind of event but not the event itself, which need not outlive
        // this call.
        accessibleEvents.emplace_back(event->object(), event->type());
        if (event->type() == QAccessible::TextUpdated) {
            // The cast is sound because events of the kind TextUpdated are
            // QAccessibleTextUpdateEvent objects.
            inserted << static_cast<QAccessibleTextUpdateEvent*>(event)->textInserted();
        }
    };
    // The window is a frame, not a filler.
    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(window_.get());
    QVERIFY(frame != nullptr);
    QCOMPARE(frame->role(), QAccessible::Window);
    QCOMPARE(frame->text(QAccessible::Name), QStringLiteral("Vindle 1.11"));
    // Asks whether a text change of this box has been announced since the record was last cleared.
    // Other kinds of events and those of other boxes do not count.
    const auto heard = [&accessibleEvents](QObject* box) {
        return std::any_of(accessibleEvents.begin(), accessibleEvents.end(), [box](const auto& e) {
            return e.first == box && e.second == QAccessible::TextUpdated;
        });
    };
    // Reads the box as a screen reader does, through its text interface, and expects the whole
    // text shown. A failed check returns from the lambda alone, so the test goes on to its next
    // step.
    const auto checkText = [this](const char* name) {
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(control<QLabel>(name));
        QVERIFY(box != nullptr);
        QAccessibleTextInterface* text = box->textInterface();
        QVERIFY2(text != nullptr, name);
        QCOMPARE(text->text(0, text->characterCount()), labelText(name));
    };
    // A refusal while the focus stays on Open...: the box's new text is announced.
    reach(Failed);
    QCOMPARE(focusName(), QStringLiteral("openButton"));
    QVERIFY(heard(control<QLabel>("infoText")));
    checkText("infoText");
    // Cleared so that the cancelled click below is judged by its own events; without this, the
    // announcement of the refusal would still be found.
    accessibleEvents.clear();
    QTest::mouseClick(button("openButton"), Qt::LeftButton);  // cancelled: nothing changes
    QVERIFY(!heard(control<QLabel>("infoText")));
    open(goodImage_);
    QVERIFY(heard(control<QLabel>("infoText")));
    QVERIFY(heard(control<QLabel>("modulesLabel")));
    checkText("modulesLabel");
    selectRow(3);
    QVERIFY(heard(control<QLabel>("moduleDetails")));
    checkText("moduleDetails");
    QCOMPARE(inserted.back(), labelText("moduleDetails"));
}

// Two of the paths contain markup characters on purpose: taken as rich text, the tags would vanish
// from the tooltip. The last file does not exist, and the box still has to name the path that was
// tried.
void MainWindowTest::informationBoxNamesItsFile_data() {
    QTest::addColumn<QString>("image");
    QTest::addColumn<bool>("loaded");
    const QString marked = qPath(testing::writeTempFile(
        "<b>marked<b> & named.rom", ImageBuilder().storedChecksum(0x9FDEEEF6).modules(43).build()));
    QTest::newRow("the image open") << marked << true;
    QTest::newRow("the file refused") << qPath(wrongSize_) << false;
    QTest::newRow("a file that is not there")
        << qPath(testing::tempPath("<i>not there</i>.rom")) << false;
}

void MainWindowTest::informationBoxNamesItsFile() {
    QFETCH(QString, image);
    QFETCH(bool, loaded);
    const char* box[] = {"infoGroup", "infoText", "statusIcon"};
    // The group, its text and the icon carry the same tooltip, and a window that has not tried a
    // file yet shows none.
    for (const char* name : box) {
        QVERIFY2(control<QWidget>(name)->toolTip().isEmpty(), name);
    }
    const QStringList before = describe();
    open(QFile::encodeName(image).toStdString());
    QCOMPARE(window_->windowState() == WindowState::Loaded, loaded);
    for (const char* name : box) {
        // The full path as it stands, never read as markup.
        QTextDocument shown;
        // Renders the tooltip as a tooltip does and reads back what the user would see. A path
        // that was not escaped would lose its tags here and no longer equal the original.
        shown.setHtml(control<QWidget>(name)->toolTip());
        QCOMPARE(shown.toPlainText(), image);
    }
    QCOMPARE(control<QWidget>("infoText")->toolTip(), informationToolTip(image));
    if (loaded) {
        // Closed: the box tells about no file any more, and no control's text has changed.
        QTest::mouseClick(button("closeButton"), Qt::LeftButton);
        for (const char* name : box) {
            QVERIFY2(control<QWidget>(name)->toolTip().isEmpty(), name);
        }
        QStringList after = describe();
        // Closing keeps the path of the image in the snapshot, while the one taken at the start
        // has an empty path. With that line levelled, everything else has to be as it was.
        after.replaceInStrings(QRegularExpression("^path .*"), "path ");
        QCOMPARE(after, before);
    }
    // What else is known of the file follows its path.
    QCOMPARE(informationToolTip(QStringLiteral("/a/b.rom"), QStringLiteral("A known dump")),
             plainToolTip(QStringLiteral("/a/b.rom\nA known dump")));
}

// The zero-filled file has a supported size, so it is read and can be matched before it is
// refused. The 1000-byte file is turned down by its size alone and no row can be named. An empty
// third column means that the tooltip holds just the path.
void MainWindowTest::informationBoxNamesItsKnownDump_data() {
    QTest::addColumn<QString>("image");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("known");
    QTest::newRow("a known image open")
        << qPath(detailsImage_) << true
        << QStringLiteral("known dump: Kickstart 3.1 (40.63) for A500, verified, 2 lists");
    QTest::newRow("a known file refused")
        << qPath(blankImage_) << false
        << QStringLiteral("known dump: Kickstart 3.1 (40.63) for A600, hacked, 1 list");
    QTest::newRow("an image whose CRC32 alone a row has") << qPath(goodImage_) << true << QString();
    QTest::newRow("a file refused unread") << qPath(wrongSize_) << false << QString();
}

void MainWindowTest::informationBoxNamesItsKnownDump() {
    QFETCH(QString, image);
    QFETCH(bool, loaded);
    QFETCH(QString, known);
    // The same file under the built-in table, which knows no builder image: what the controls
    // show with the rows must be exactly this.
    open(QFile::encodeName(image).toStdString());
    const QStringList unknown = describe();
    // Open... is disabled while an image is held, so it has to be closed before the same file can
    // be opened again. After a refusal the button is still enabled.
    if (loaded) {
        QTest::mouseClick(button("closeButton"), Qt::LeftButton);
    }

    // Has to come before the second open: the rows are looked up for the file that is opened next.
    // They belong to the test object and so outlive the window.
    window_->setKnownDumps(knownRows_);
    open(QFile::encodeName(image).toStdString());
    QCOMPARE(window_->windowState() == WindowState::Loaded, loaded);
    for (const char* name : {"infoGroup", "infoText", "statusIcon"}) {
        QTextDocument shown;
        shown.setHtml(control<QWidget>(name)->toolTip());
        // The known dump goes on a line of its own behind the path. Without a match there is no
        // such line and no trailing line break either.
        QCOMPARE(shown.toPlainText(), known.isEmpty() ? image : image + QLatin1Char('\n') + known);
    }
    // Knowing the file changes the tooltip alone: the controls' texts, states and the focus are
    // the same as under the built-in table.
    QCOMPARE(describe(), unknown);
}

// An empty key sequence stands for a button without a shortcut. The keys are compared in the
// platform's own notation, so the tooltip of Open... ends in " (Ctrl+O)" on Linux, and Extract...
// must show no bracket at all.
void MainWindowTest::buttonsNameTheirKeys() {
    const struct {
        const char* name;
        QKeySequence keys;
    } buttons[] = {{"openButton", QKeySequence(Qt::CTRL | Qt::Key_O)},
                   {"closeButton", QKeySequence(Qt::CTRL | Qt::Key_W)},
                   {"saveReportButton", QKeySequence(Qt::CTRL | Qt::Key_S)},
                   {"quitButton", QKeySequence(Qt::CTRL | Qt::Key_Q)},
                   {"extractButton", QKeySequence()}};
    for (const auto& each : buttons) {
        QTextDocument shown;
        shown.setHtml(button(each.name)->toolTip());
        const QString tip = shown.toPlainText();
        QVERIFY2(!tip.isEmpty(), each.name);
        // What the mouse shows in the tooltip is also what a screen reader reads as the
        // description, so the shortcut is known to both.
        QCOMPARE(tip, button(each.name)->accessibleDescription());
        if (!each.keys.isEmpty()) {
            QVERIFY2(tip.endsWith(" (" + each.keys.toString(QKeySequence::NativeText) + ")"),
                     qPrintable(tip));
        } else {
            QVERIFY2(!tip.contains('('), qPrintable(tip));
        }
    }
}

// One row for each command that asks for a file. The situation decides which of the two ways of
// reporting is expected.
void MainWindowTest::outOfMemoryShowsTheMemoryText_data() {
    QTest::addColumn<int>("situation");
    QTest::addColumn<QString>("command");
    QTest::newRow("Open...") << int(Created) << "openButton";
    QTest::newRow("Save report...") << int(Loaded) << "saveReportButton";
    QTest::newRow("Extract...") << int(Selected) << "extractButton";
}

void MainWindowTest::outOfMemoryShowsTheMemoryText() {
    QFETCH(int, situation);
    QFETCH(QString, command);
    reach(Situation(situation));
    // A first try is cancelled, so the command's button holds the keyboard as after any click.
    QTest::mouseClick(button(qPrintable(command)), Qt::LeftButton);
    const QStringList before = describe();
    // Memory runs out while the command runs.
    dialogs_->whileOpen = [] { throw std::bad_alloc(); };
    // The exception is thrown from inside the dialog, after the question has been recorded, and
    // passes through the window's command. It has to be caught there: QTEST_MAIN runs a plain
    // QApplication, not the program's own Application with its handler.
    QTest::mouseClick(button(qPrintable(command)), Qt::LeftButton);
    dialogs_->whileOpen = nullptr;
    const QString memory =
        QStringLiteral("Can't allocate memory.\nFree some memory (close programs).");
    // With no image open the information box is free for the message, which begins with an empty
    // line like the other failures. With one open that box has to keep its summary, so an error
    // box is used and the window stays as it was.
    if (situation == int(Created)) {
        // As an analysis that could not allocate its image: the text and the error icon, Idle.
        QCOMPARE(labelText("infoText"), "\n" + memory);
        QCOMPARE(window_->statusIcon(), StatusIcon::Error);
        QCOMPARE(window_->windowState(), WindowState::Idle);
        QVERIFY(dialogs_->errorBoxes.empty());
    } else {
        // The image stays on show; a message box says what happened.
        QCOMPARE(dialogs_->errorBoxes.size(), std::size_t{1});
        QCOMPARE(dialogs_->errorBoxes[0].text, memory);
        QCOMPARE(describe(), before);
    }
}

void MainWindowTest::imageTextsAreShownAsPlainText() {
    // A raw ID string copied unchecked from a patched release may hold markup; a box too narrow
    // for it keeps the whole text in its tooltip, as it stands.
    const std::string markup = "\x9B<h1 style=color:red>RED</h1>WWWWWWWWWWWWWWWWWWWWWWWWWWWW";
    // The key, mark and stored checksum set here make the image count as a release whose ID
    // strings are shown without being checked first, which is what brings the raw text into the
    // details box.
    ImageBuilder patched(0x40000);
    patched.key({0x00, 0x22, 0x00, 0x05, 0x00, 0x22, 0x00, 0x02})
        .mark({0xD6, 0x8A, 0x3D, 0xCA})
        .storedChecksum(0x15267DB3);
    // The 17 modules before it take rows 0 to 16, so patched.device is row 17, the one selected
    // below, with five more after it.
    patched.modules(17).module({.name = "patched.device", .idString = markup}).modules(5);
    open(testing::writeTempFile("markup.rom", patched.build()));
    QCOMPARE(window_->windowState(), WindowState::Loaded);
    selectRow(17);
    QLabel* details = control<QLabel>("moduleDetails");
    QVERIFY(details->text().contains(QStringLiteral("<h1 style=color:red>RED</h1>")));
    QCOMPARE(details->textFormat(), Qt::PlainText);
    // A tooltip appears because the long run of letters does not fit the box. It is rendered in
    // the next lines to show that the tags are read as text there as well.
    QVERIFY(!details->toolTip().isEmpty());
    QTextDocument shown;
    shown.setHtml(details->toolTip());
    QCOMPARE(shown.toPlainText(), details->text());
    // The characters <, > and & are escaped, and white-space:pre keeps the line break and the
    // spaces, which rich text would otherwise run together.
    QCOMPARE(plainToolTip(QStringLiteral("<b>bold</b>\n& more")),
             QStringLiteral("<p style='white-space:pre'>&lt;b&gt;bold&lt;/b&gt;\n&amp; more</p>"));
    // Every label shows its text as it stands.
    for (QLabel* label : window_->findChildren<QLabel*>()) {
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }
}

// The window system picks the size that suits a title bar, a task switcher or a launcher, so the
// icon has to offer each of them itself.
void MainWindowTest::applicationIconHasEverySize() {
    const QList<QSize> sizes = applicationIcon().availableSizes();
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
        // Each size is drawn for itself, not scaled from another.
        QCOMPARE(applicationIcon().pixmap(QSize(size, size)).size(), QSize(size, size));
    }
    // A screen of two device pixels per point gets the 64-pixel picture for the 32-point icon.
    const QPixmap doubled = statusPixmap(StatusIcon::Application, 2.0);
    // 32 points at 2 pixels per point make 64 pixels on each side, so the pixmap has to carry the
    // full resolution.
    QCOMPARE(doubled.size(), QSize(64, 64));
    // Both pictures are brought into the same format with plain, not premultiplied, colours, so
    // that the channels can be compared directly.
    QImage picture = doubled.toImage().convertToFormat(QImage::Format_RGBA8888);
    picture.setDevicePixelRatio(1.0);
    const QImage drawn = QImage(QStringLiteral(":/vindle/icons/org.vindle.Vindle-64.png"))
                             .convertToFormat(QImage::Format_RGBA8888);
    int differing = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Edge pixels may differ by the rounding of a premultiplied copy.
            const QRgb a = picture.pixel(x, y);
            const QRgb b = drawn.pixel(x, y);
            const int most =
                std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            // A pixel counts as different when its red, green, blue or alpha value is off by more
            // than 8 of 255. A 32-pixel picture blown up to 64 would blur the edges far beyond
            // that.
            differing += most > 8 ? 1 : 0;
        }
    }
    QCOMPARE(differing, 0);
}

}  // namespace vindle

// Creates the QApplication and runs the slots of the test class. The .moc file has to be included
// after it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(vindle::MainWindowTest)
#include "main_window_test.moc"
