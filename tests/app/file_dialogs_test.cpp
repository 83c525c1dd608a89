// SPDX-License-Identifier: MIT
#include "app/file_dialogs.h"

#include <functional>
#include <string>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include "tests/support/image_builder.h"

namespace vindle {

namespace {

// Runs check on the modal widget of type T once it is up, from inside its own event loop.
template <class T>
void whenModalIsUp(std::function<void(T*)> check) {
    // A zero timeout fires on the next turn of an event loop, which here is the one the modal runs
    // while it blocks its caller. So this is called before the blocking call, never after it. The
    // lambda keeps its own copy of check, but what check captures by reference has to live until
    // the modal has closed.
    QTimer::singleShot(0, [check] {
        T* modal = qobject_cast<T*>(QApplication::activeModalWidget());
        if (modal == nullptr) {
            // Ends the whole run: with no check to close it, whatever modal is up instead would
            // block the test for good.
            qFatal("no modal %s is up", T::staticMetaObject.className());
        }
        check(modal);
    });
}

// Turns the byte paths of the test support code into QString by Qt's file name decoding;
// QFile::encodeName goes the other way where fileIdentity and ::link need bytes.
QString qPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace

// Qt Test runs the private slots in the order declared, and a slot named X_data fills the table of
// rows that X is then run with, once per row. The modal tests share one pattern: queue a handler
// with whenModalIsUp, make the blocking QtDialogs call, then compare what the handler saw with
// what the call returned.
class FileDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void modes_data();
    void modes();
    void seededWithThePathBuffer_data();
    void seededWithThePathBuffer();
    void chooseFileIsModalAndTellsConfirmFromCancel();
    void checkChosenName_data();
    void checkChosenName();
    void typedNamesInTheDialog_data();
    void typedNamesInTheDialog();
    void aDesktopDialogIsShownAgainAfterARefusal();
    void theOpenImageIsNeverSavedOver();
    void showErrorIsACriticalBoxOwnedByTheWindow();
};

// The mode travels as an int, so the enum needs no metatype declaration and a row can hold a value
// outside the named modes.
void FileDialogsTest::modes_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("save");
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("OpenImage") << int(FileDialogMode::OpenImage) << false
                               << QStringList{"Kickstart Images (*.rom)", "All Files (*)"} << "rom";
    QTest::newRow("SaveReport") << int(FileDialogMode::SaveReport) << true
                                << QStringList{"Text Files (*.txt)", "All Files (*)"} << "txt";
    QTest::newRow("SaveModule") << int(FileDialogMode::SaveModule) << true
                                << QStringList{"Binary Files (*.bin)", "All Files (*)"} << "bin";
    QTest::newRow("any other mode saves a module")
        << 7 << true << QStringList{"Binary Files (*.bin)", "All Files (*)"} << "bin";
}

// Starts from a dialog with state left on purpose, so that each value compared below has to be set
// by configureFileDialog and can't be a lucky default.
void FileDialogsTest::modes() {
    QFETCH(int, mode);
    QFETCH(bool, save);
    QFETCH(QStringList, filters);
    QFETCH(QString, suffix);
    QFileDialog dialog;
    // A dialog used before, with the last filter chosen: every dialog starts afresh.
    dialog.setNameFilters(filters);
    // Leaves "All Files (*)" selected; the later check for filters.front() passes only if
    // configuring moves the selection back to the first filter.
    dialog.selectNameFilter(filters.back());
    // As the desktop's own dialog comes: Qt gives it no title.
    dialog.setWindowTitle(QString());
    configureFileDialog(dialog, FileDialogMode(mode), QString());
    QCOMPARE(dialog.acceptMode(), save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    QCOMPARE(dialog.windowTitle(), save ? QStringLiteral("Save As") : QStringLiteral("Open"));
    QCOMPARE(dialog.fileMode(), save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QCOMPARE(dialog.nameFilters(), filters);
    QCOMPARE(dialog.selectedNameFilter(), filters.front());
    // The suffix and the overwrite question are the window's own (checkChosenName): a dialog
    // would add the suffix to a name that exists as typed and ask about the name as typed.
    QCOMPARE(fileDialogSpec(FileDialogMode(mode)).defaultSuffix, suffix);
    QVERIFY(dialog.defaultSuffix().isEmpty());
    // Set for the save modes, because checkChosenName asks about the name with its suffix settled.
    // With the dialog's own question left on, the user could be asked twice, or about a name that
    // is not the one written.
    QCOMPARE(dialog.testOption(QFileDialog::DontConfirmOverwrite), save);
    // The desktop's open dialogs refuse a typed name that does not exist before a suffix could be
    // added; opening keeps Qt's own dialog.
    QCOMPARE(dialog.testOption(QFileDialog::DontUseNativeDialog), !save);
}

void FileDialogsTest::seededWithThePathBuffer_data() {
    QTest::addColumn<QString>("initialPath");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("selected");
    // The image has to exist on disk, as the first row expects its path to be split into a folder
    // to show and a file to select.
    const QString image =
        qPath(testing::writeTempFile("seed.rom", testing::ImageBuilder().modules(43).build()));
    const QString folder = QFileInfo(image).absolutePath();
    QTest::newRow("the image's own path") << image << folder << image;
    // An empty third column means that no selection is checked, just the folder shown.
    QTest::newRow("a folder left by a refused drop") << folder << folder << QString();
}

void FileDialogsTest::seededWithThePathBuffer() {
    QFETCH(QString, initialPath);
    QFETCH(QString, directory);
    QFETCH(QString, selected);
    QFileDialog dialog;
    // A save mode leaves the desktop's dialog allowed, so the test asks for Qt's own, whose
    // directory and selection can be read back without showing it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    configureFileDialog(dialog, FileDialogMode::SaveReport, initialPath);
    QCOMPARE(dialog.directory().absolutePath(), directory);
    if (!selected.isEmpty()) {
        QCOMPARE(dialog.selectedFiles(), QStringList{selected});
    }
}

// Drives the real QtDialogs twice on the same existing file: rejecting an open dialog has to give
// nullopt, and accepting a save dialog has to give the path after the overwrite question.
void FileDialogsTest::chooseFileIsModalAndTellsConfirmFromCancel() {
    QWidget owner;
    owner.show();
    QtDialogs dialogs;
    const QString image =
        qPath(testing::writeTempFile("chosen.rom", testing::ImageBuilder().modules(43).build()));

    // Queued before chooseFile, which does not return until the dialog has closed.
    whenModalIsUp<QFileDialog>([&owner](QFileDialog* dialog) {
        QCOMPARE(dialog->parentWidget(), &owner);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
        // Closes the dialog as Cancel does, which lets the blocked chooseFile return nullopt.
        dialog->reject();
    });
    QCOMPARE(dialogs.chooseFile(&owner, FileDialogMode::OpenImage, image, std::nullopt),
             std::nullopt);

    // Confirming the proposed name of an existing file asks before it is replaced.
    bool asked = false;
    // Two event loops are nested here: the question comes up while the dialog is still accepting.
    // Its handler is therefore queued inside the dialog's handler, just before accept is invoked,
    // since accept does not return until the question is answered.
    whenModalIsUp<QFileDialog>([&asked](QFileDialog* dialog) {
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        whenModalIsUp<QMessageBox>([&asked](QMessageBox* question) {
            asked = true;
            question->button(QMessageBox::Yes)->click();
        });
        // QFileDialog makes accept protected, so it is called by name through the meta-object. On
        // the same thread this is a direct call.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    // The mode's suffix is txt, yet chosen.rom comes back unchanged, because the name exists as
    // typed and has a suffix already.
    QCOMPARE(dialogs.chooseFile(&owner, FileDialogMode::SaveReport, image, std::nullopt),
             std::optional<QString>(image));
    // The returned path would be the same had no question come up, so the flag is what proves that
    // the user was asked.
    QVERIFY(asked);
}

// The rows show which result fields go with which verdict: Accept and EnterFolder carry a path and
// no message, Refuse a message and no path, AskOverwrite both. Messages about a file give its bare
// name, those about a folder its full path.
void FileDialogsTest::checkChosenName_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    const QString folder = qPath(testing::tempPath("typed names"));
    QDir().mkpath(folder);
    // The set is chosen so that the lookup order shows: kick exists with and without .rom, other
    // just with .rom, report just without .txt and old just with it. A change to this list can
    // turn a row's verdict around.
    for (const char* name : {"kick", "kick.rom", "other.rom", "report", "old.txt", "<b>bold"}) {
        QFile file(folder + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QDir().mkpath(folder + "/sub");
    // Short names for the rows below, already converted to the type of the mode column.
    const int open = int(FileDialogMode::OpenImage);
    const int report = int(FileDialogMode::SaveReport);
    const int module = int(FileDialogMode::SaveModule);
    const auto at = [&folder](const char* name) { return folder + "/" + name; };
    QTest::newRow("open: an existing name as typed, though name.rom exists too")
        << open << at("kick") << int(CheckedName::Accept) << at("kick") << QString();
    // Traced: "other" does not exist, the name has no suffix, so "other.rom" is tried, found and
    // returned.
    QTest::newRow("open: the suffix added to a name that does not exist")
        << open << at("other") << int(CheckedName::Accept) << at("other.rom") << QString();
    QTest::newRow("open: neither exists")
        << open << at("none") << int(CheckedName::Refuse) << QString()
        << "none\nFile not found.\nPlease verify the correct file name was given.";
    QTest::newRow("open: a name with a suffix gets none")
        << open << at("kick.v2") << int(CheckedName::Refuse) << QString()
        << "kick.v2\nFile not found.\nPlease verify the correct file name was given.";
    QTest::newRow("open: a folder is entered")
        << open << at("sub") << int(CheckedName::EnterFolder) << at("sub") << QString();
    // Were the suffix added first, report.txt would not exist and the name would be accepted
    // without a question, leaving the existing file called report out of account.
    QTest::newRow("save: an existing name as typed is the one asked about")
        << report << at("report") << int(CheckedName::AskOverwrite) << at("report")
        << "report already exists.\nDo you want to replace it?";
    QTest::newRow("save: a new name gets the suffix")
        << report << at("new") << int(CheckedName::Accept) << at("new.txt") << QString();
    // Here "old" does not exist, so it becomes old.txt, and that name is the one looked up,
    // returned and shown in the question.
    QTest::newRow("save: the name with the suffix exists")
        << report << at("old") << int(CheckedName::AskOverwrite) << at("old.txt")
        << "old.txt already exists.\nDo you want to replace it?";
    QTest::newRow("save: a module gets .bin")
        << module << at("exec") << int(CheckedName::Accept) << at("exec.bin") << QString();
    QTest::newRow("save: a folder that does not exist")
        << report << at("missing/report.txt") << int(CheckedName::Refuse) << QString()
        << at("missing") + "\nFolder not found.\nPlease verify the correct folder name was given.";
    // The parent "kick" exists but is a file, so existence alone is not enough: it has to be a
    // folder.
    QTest::newRow("save: a name inside a file")
        << module << at("kick/exec.bin") << int(CheckedName::Refuse) << QString()
        << at("kick") + "\nFolder not found.\nPlease verify the correct folder name was given.";
    // The name goes into the message unescaped; the message box has to show it as plain text,
    // which typedNamesInTheDialog checks.
    QTest::newRow("save: a name that looks like markup")
        << report << at("<b>bold") << int(CheckedName::AskOverwrite) << at("<b>bold")
        << "<b>bold already exists.\nDo you want to replace it?";
}

void FileDialogsTest::checkChosenName() {
    QFETCH(int, mode);
    QFETCH(QString, typed);
    QFETCH(int, verdict);
    QFETCH(QString, path);
    QFETCH(QString, message);
    // The qualification is needed: inside this class the plain name finds the test slot, which
    // hides the function under test.
    const CheckedName checked = vindle::checkChosenName(FileDialogMode(mode), typed);
    QCOMPARE(int(checked.verdict), verdict);
    QCOMPARE(checked.path, path);
    QCOMPARE(checked.message, message);
}

// The user types a name into Qt's own dialog and confirms it; a refusal or question comes up in
// front of the dialog, which stays open when it refuses.
void FileDialogsTest::typedNamesInTheDialog_data() {
    // An empty box column means that no message box may come up, and an empty chosen column that
    // the dialog stays open and is then cancelled. The yes column counts just for overwrite
    // questions, as a refusal has a single OK button.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("chosen");
    const QString folder = qPath(testing::tempPath("typed in the dialog"));
    QDir().mkpath(folder);
    for (const char* name : {"kick", "kick.rom", "other.rom", "report", "<h1>red"}) {
        QFile file(folder + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const int open = int(FileDialogMode::OpenImage);
    const int report = int(FileDialogMode::SaveReport);
    QTest::newRow("an existing file opens as typed")
        << open << folder + "/kick" << QString() << false << folder + "/kick";
    QTest::newRow("a name that exists with the suffix opens with it")
        << open << folder + "/other" << QString() << false << folder + "/other.rom";
    // The box column holds a fragment of the expected text, matched with contains, so the rest of
    // the message is left to checkChosenName.
    QTest::newRow("a missing file is refused; the dialog stays")
        << open << folder + "/gone"
        << "gone\nFile not found." << false << QString();
    QTest::newRow("a missing folder is refused; the dialog stays")
        << report << folder + "/no folder/report.txt"
        << "Folder not found." << false << QString();
    QTest::newRow("replacing a file typed as it exists")
        << report << folder + "/report"
        << "report already exists." << true << folder + "/report";
    QTest::newRow("not replacing it; the dialog stays")
        << report << folder + "/report"
        << "report already exists." << false << QString();
    QTest::newRow("a name that looks like markup is asked about as it stands")
        << report << folder + "/<h1>red"
        << "<h1>red already exists." << true << folder + "/<h1>red";
}

// Three levels run inside each other: chooseFile blocks in the dialog's loop, the handler types
// and clicks there, and the click may block again in a message box. The locals captured by
// reference outlive all of them, because chooseFile returns before they go out of scope.
void FileDialogsTest::typedNamesInTheDialog() {
    QFETCH(int, mode);
    QFETCH(QString, typed);
    QFETCH(QString, box);
    QFETCH(bool, yes);
    QFETCH(QString, chosen);
    QWidget owner;
    owner.show();
    QtDialogs dialogs;
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    bool stayed = false;
    whenModalIsUp<QFileDialog>([&](QFileDialog* dialog) {
        // The object names fileNameEdit and buttonBox are those of the widgets in Qt's own dialog.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name != nullptr);
        name->setFocus();
        name->setText(typed);
        // Lets the dialog work through the events that the new text has queued before its button
        // is looked at and clicked.
        QTest::qWait(20);
        // Queued just when a box is expected: with none up, whenModalIsUp would find no
        // QMessageBox and end the run.
        if (!box.isEmpty()) {
            whenModalIsUp<QMessageBox>([&](QMessageBox* question) {
                shown = question->text();
                format = question->textFormat();
                // A refusal is recognised by its OK button; an overwrite question has none and is
                // answered by the row's yes value.
                QAbstractButton* answer = question->button(QMessageBox::Ok);
                if (answer == nullptr) {
                    answer = question->button(yes ? QMessageBox::Yes : QMessageBox::No);
                }
                answer->click();
            });
        }
        // The user clicks Open or Save.
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QVERIFY(buttons != nullptr);
        QPushButton* confirm =
            buttons->button(mode == int(FileDialogMode::OpenImage) ? QDialogButtonBox::Open
                                                                   : QDialogButtonBox::Save);
        QVERIFY(confirm != nullptr && confirm->isEnabled());
        // The click is handled before this returns, together with any message box it brings up, so
        // the next line sees the final state of the dialog.
        QTest::mouseClick(confirm, Qt::LeftButton);
        stayed = dialog->isVisible();
        // A dialog that stayed has to be closed by hand, or chooseFile would never return.
        if (stayed) {
            dialog->reject();
        }
    });
    const std::optional<QString> result =
        dialogs.chooseFile(&owner, FileDialogMode(mode), QString(), std::nullopt);
    // A cancel becomes an empty string here, to match the rows with an empty chosen column.
    QCOMPARE(result.value_or(QString()), chosen);
    QCOMPARE(stayed, chosen.isEmpty());
    if (!box.isEmpty()) {
        QVERIFY2(shown.contains(box), qPrintable(shown));
        // The variable starts as AutoText, under which a name such as "<h1>red" could be drawn as
        // a heading instead of being shown as typed.
        QCOMPARE(format, Qt::PlainText);
    }
}

void FileDialogsTest::aDesktopDialogIsShownAgainAfterARefusal() {
    // A desktop dialog answers after it has closed: the window checks the name, says why it
    // refuses it or asks before replacing, and shows the dialog again where the user left it.
    const QString folder = qPath(testing::tempPath("desktop dialog"));
    QDir().mkpath(folder);
    QFile existing(folder + "/report.txt");
    QVERIFY(existing.open(QIODevice::WriteOnly));
    // The last name is a sentinel: the third answer is accepted, so "new" is never asked for, and
    // a loop that ran on would show up as a fourth seed.
    QStringList typed{folder + "/no folder/report", folder + "/report", folder + "/report",
                      folder + "/new"};
    QStringList seeds;
    QStringList said;
    // Replies to the overwrite questions in order: no to the first, yes to the second.
    QList<bool> answers{false, true};
    // Plays the desktop dialog. It notes the path it is opened with and hands back the next name;
    // the nullopt in the answer marks that name as not yet checked.
    const auto show = [&](const QString& seed) -> std::optional<DialogAnswer> {
        seeds << seed;
        if (typed.isEmpty()) {
            return std::nullopt;
        }
        return DialogAnswer{typed.takeFirst(), std::nullopt};
    };
    const auto say = [&](const QString& text, bool ask) {
        // Keeps the first two lines of the message, prefixed with whether it was a question or a
        // statement.
        said << QStringLiteral("%1 %2").arg(ask ? "ask" : "tell", text.section('\n', 0, 1));
        // The short circuit matters: a message that is merely told takes no reply from the list,
        // so the two replies stay in step with the two questions.
        return ask && answers.takeFirst();
    };
    // Traced: "no folder/report" is refused as its folder is missing; "report" becomes report.txt,
    // which exists, and the reply is no; "report" again gets a yes, and the path with the suffix
    // is returned.
    QCOMPARE(chooseChecked(FileDialogMode::SaveReport, folder + "/seed.rom", show, say),
             std::optional<QString>(folder + "/report.txt"));
    // Each new round is seeded with the name as typed, "report" and not "report.txt", so the user
    // finds their own input again.
    QCOMPARE(seeds,
             (QStringList{folder + "/seed.rom", folder + "/no folder/report", folder + "/report"}));
    QCOMPARE(said, (QStringList{"tell " + folder + "/no folder\nFolder not found.",
                                "ask report.txt already exists.\nDo you want to replace it?",
                                "ask report.txt already exists.\nDo you want to replace it?"}));
    // Cancelled: nothing; a name Qt's own dialog has checked is taken as it came.
    QCOMPARE(chooseChecked(
                 FileDialogMode::SaveReport, QString(),
                 [](const QString&) { return std::optional<DialogAnswer>(); }, say),
             std::nullopt);
    QCOMPARE(chooseChecked(
                 FileDialogMode::OpenImage, QString(),
                 [](const QString&) {
                     // The second member is a path already checked. It is returned although
                     // /x/kick is not looked up, and say is not called, which would otherwise take
                     // a reply from a list that is now empty.
                     return std::optional<DialogAnswer>(DialogAnswer{"kick", QString("/x/kick")});
                 },
                 say),
             std::optional<QString>("/x/kick"));
}

// The image is recognised by file identity and not by path, so the three ways to reach it have to
// be refused alike for saving. The rule is tested at three levels: checkChosenName, the
// chooseChecked loop and Qt's own dialog.
void FileDialogsTest::theOpenImageIsNeverSavedOver() {
    // The image open in the window, reached by its name, through a link and by a second name of
    // the same file; and another file beside it.
    const QString folder = qPath(testing::tempPath("open image"));
    QDir().mkpath(folder);
    const QString image = folder + "/kick13.rom";
    // QFile::copy and the link calls fail when the target name exists, so leftovers of an earlier
    // run are removed before each of them.
    QFile::remove(image);
    QVERIFY(QFile::copy(
        qPath(testing::writeTempFile("kick.rom", testing::ImageBuilder().modules(43).build())),
        image));
    QFile::remove(folder + "/link.rom");
    QVERIFY(QFile::link(image, folder + "/link.rom"));
    QFile::remove(folder + "/second name.rom");
    // A hard link, made with the POSIX call as QFile::link makes symbolic ones. It is a second
    // name with equal standing, so resolving links would not reveal that it is the same file.
    QCOMPARE(::link(QFile::encodeName(image).constData(),
                    QFile::encodeName(folder + "/second name.rom").constData()),
             0);
    QFile other(folder + "/other.rom");
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();
    // Taken once from the image's main name; the checks below compare other names against it.
    const std::optional<FileIdentity> open = fileIdentity(QFile::encodeName(image).toStdString());
    QVERIFY(open.has_value());

    // Traced for "kick13": no file has that bare name, so SaveModule makes it kick13.bin, which
    // does not exist and is accepted. The image kick13.rom is not touched by that save, hence no
    // refusal.
    const struct {
        FileDialogMode mode;
        QString typed;
        CheckedName::Verdict verdict;
        QString message;
    } cases[] = {
        {FileDialogMode::SaveReport, image, CheckedName::Refuse,
         "kick13.rom\nThis is the open Kickstart image.\nPlease give another file name."},
        {FileDialogMode::SaveModule, folder + "/link.rom", CheckedName::Refuse,
         "link.rom\nThis is the open Kickstart image.\nPlease give another file name."},
        {FileDialogMode::SaveReport, folder + "/second name.rom", CheckedName::Refuse,
         "second name.rom\nThis is the open Kickstart image.\nPlease give another file name."},
        // Typed without the suffix it exists with.
        {FileDialogMode::SaveModule, folder + "/kick13", CheckedName::Accept, QString()},
        {FileDialogMode::SaveReport, folder + "/other.rom", CheckedName::AskOverwrite,
         "other.rom already exists.\nDo you want to replace it?"},
        // Opening it again is no write.
        {FileDialogMode::OpenImage, image, CheckedName::Accept, QString()},
    };
    // The open identity is passed for the OpenImage row too, which shows that the refusal depends
    // on the mode as well as on the file.
    for (const auto& each : cases) {
        const CheckedName checked = vindle::checkChosenName(each.mode, each.typed, open);
        QCOMPARE(checked.verdict, each.verdict);
        QCOMPARE(checked.message, each.message);
    }
    // With no image open, the image's file is a file like any other.
    QCOMPARE(vindle::checkChosenName(FileDialogMode::SaveReport, image).verdict,
             CheckedName::AskOverwrite);

    // A desktop dialog is shown again, where the user left it, after the refusal.
    QStringList typed{image, folder + "/link.rom"};
    QStringList seeds;
    QStringList said;
    const auto show = [&](const QString& seed) -> std::optional<DialogAnswer> {
        seeds << seed;
        // With both names used up, the third showing is cancelled, which ends the loop with
        // nullopt.
        if (typed.isEmpty()) {
            return std::nullopt;
        }
        return DialogAnswer{typed.takeFirst(), std::nullopt};
    };
    const auto say = [&](const QString& text, bool ask) {
        said << text.section('\n', 0, 1);
        // Says yes to any question. Were the open image treated as a mere overwrite, this yes
        // would return its path and the nullopt expected below would fail.
        return ask;
    };
    QCOMPARE(chooseChecked(FileDialogMode::SaveReport, image, show, say, open), std::nullopt);
    // The image appears twice: first as the initial path given by the caller, then as the name
    // just refused. The link is the seed of the last showing.
    QCOMPARE(seeds, (QStringList{image, image, folder + "/link.rom"}));
    QCOMPARE(said, (QStringList{"kick13.rom\nThis is the open Kickstart image.",
                                "link.rom\nThis is the open Kickstart image."}));

    // Qt's own dialog refuses it where it stands and stays open.
    QWidget owner;
    owner.show();
    QtDialogs dialogs;
    QString shown;
    bool stayed = false;
    whenModalIsUp<QFileDialog>([&](QFileDialog* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name != nullptr);
        name->setText(folder + "/link.rom");
        QTest::qWait(20);
        // Queued before the click on Save, which does not return until this box is closed.
        whenModalIsUp<QMessageBox>([&](QMessageBox* box) {
            shown = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QVERIFY(buttons != nullptr);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Save), Qt::LeftButton);
        // Read before the reject below, which hides the dialog in any case.
        stayed = dialog->isVisible();
        dialog->reject();
    });
    // The nullopt comes from the handler's reject, so it does not show by itself that the name was
    // refused; stayed and the box text do that.
    QCOMPARE(dialogs.chooseFile(&owner, FileDialogMode::SaveModule, image, open), std::nullopt);
    QVERIFY(stayed);
    // Qt's dialog follows the link to the file it names.
    QVERIFY2(
        shown.endsWith(QStringLiteral("\nThis is the open Kickstart image.\nPlease give another "
                                      "file name.")),
        qPrintable(shown));
}

void FileDialogsTest::showErrorIsACriticalBoxOwnedByTheWindow() {
    QWidget owner;
    owner.show();
    QtDialogs dialogs;
    bool seen = false;
    // The checks run while showError is blocked, the one time at which the box can be inspected.
    whenModalIsUp<QMessageBox>([&owner, &seen](QMessageBox* box) {
        seen = true;
        QCOMPARE(box->parentWidget(), &owner);
        QVERIFY(box->isModal());
        QCOMPARE(box->icon(), QMessageBox::Critical);
        QCOMPARE(box->windowTitle(), QStringLiteral("Error saving report file"));
        QCOMPARE(
            box->text(),
            QStringLiteral("Can't open this file for write.\nMaybe its used by other program."));
        QCOMPARE(box->standardButtons(), QMessageBox::Ok);
        QCOMPARE(box->textFormat(), Qt::PlainText);
        // Closes the box; showError returns after this.
        box->button(QMessageBox::Ok)->click();
    });
    dialogs.showError(
        &owner, QStringLiteral("Error saving report file"),
        QStringLiteral("Can't open this file for write.\nMaybe its used by other program."));
    // Had showError returned without running an event loop, the handler and its checks would not
    // have run, and this flag would still be false.
    QVERIFY(seen);
}

}  // namespace vindle

// Supplies main with the QApplication that widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(vindle::FileDialogsTest)
#include "file_dialogs_test.moc"
