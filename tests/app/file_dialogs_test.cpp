// SPDX-License-Identifier: MIT
#include "app/file_dialogs.h"

#include <functional>
#include <string>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "tests/support/image_builder.h"

namespace vindle {

namespace {

// Runs check on the modal widget of type T once it is up, from inside its own event loop.
template <class T>
void whenModalIsUp(std::function<void(T*)> check) {
    QTimer::singleShot(0, [check] {
        T* modal = qobject_cast<T*>(QApplication::activeModalWidget());
        if (modal == nullptr) {
            qFatal("no modal %s is up", T::staticMetaObject.className());
        }
        check(modal);
    });
}

QString qPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace

class FileDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void modes_data();
    void modes();
    void seededWithThePathBuffer_data();
    void seededWithThePathBuffer();
    void chooseFileIsModalAndTellsConfirmFromCancel();
    void showErrorIsACriticalBoxOwnedByTheWindow();
};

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

void FileDialogsTest::modes() {
    QFETCH(int, mode);
    QFETCH(bool, save);
    QFETCH(QStringList, filters);
    QFETCH(QString, suffix);
    QFileDialog dialog;
    // A dialog used before, with the last filter chosen: every dialog starts afresh.
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.back());
    configureFileDialog(dialog, FileDialogMode(mode), QString());
    QCOMPARE(dialog.acceptMode(), save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Opening only confirms an existing file; saving asks before replacing one.
    QCOMPARE(dialog.fileMode(), save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QVERIFY(!dialog.testOption(QFileDialog::DontConfirmOverwrite));
    QCOMPARE(dialog.nameFilters(), filters);
    QCOMPARE(dialog.selectedNameFilter(), filters.front());
    QCOMPARE(dialog.defaultSuffix(), suffix);
}

void FileDialogsTest::seededWithThePathBuffer_data() {
    QTest::addColumn<QString>("initialPath");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("selected");
    const QString image =
        qPath(testing::writeTempFile("seed.rom", testing::ImageBuilder().modules(43).build()));
    const QString folder = QFileInfo(image).absolutePath();
    QTest::newRow("the image's own path") << image << folder << image;
    QTest::newRow("a folder left by a refused drop") << folder << folder << QString();
}

void FileDialogsTest::seededWithThePathBuffer() {
    QFETCH(QString, initialPath);
    QFETCH(QString, directory);
    QFETCH(QString, selected);
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    configureFileDialog(dialog, FileDialogMode::SaveReport, initialPath);
    QCOMPARE(dialog.directory().absolutePath(), directory);
    if (!selected.isEmpty()) {
        QCOMPARE(dialog.selectedFiles(), QStringList{selected});
    }
}

void FileDialogsTest::chooseFileIsModalAndTellsConfirmFromCancel() {
    QWidget owner;
    owner.show();
    QtDialogs dialogs;
    const QString image =
        qPath(testing::writeTempFile("chosen.rom", testing::ImageBuilder().modules(43).build()));

    whenModalIsUp<QFileDialog>([&owner](QFileDialog* dialog) {
        QCOMPARE(dialog->parentWidget(), &owner);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
        dialog->reject();
    });
    QCOMPARE(dialogs.chooseFile(&owner, FileDialogMode::OpenImage, image), std::nullopt);

    // Confirming the proposed name of an existing file asks before it is replaced.
    bool asked = false;
    whenModalIsUp<QFileDialog>([&asked](QFileDialog* dialog) {
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        whenModalIsUp<QMessageBox>([&asked](QMessageBox* question) {
            asked = true;
            question->button(QMessageBox::Yes)->click();
        });
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QCOMPARE(dialogs.chooseFile(&owner, FileDialogMode::SaveReport, image),
             std::optional<QString>(image));
    QVERIFY(asked);
}

void FileDialogsTest::showErrorIsACriticalBoxOwnedByTheWindow() {
    QWidget owner;
    owner.show();
    QtDialogs dialogs;
    bool seen = false;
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
        box->button(QMessageBox::Ok)->click();
    });
    dialogs.showError(
        &owner, QStringLiteral("Error saving report file"),
        QStringLiteral("Can't open this file for write.\nMaybe its used by other program."));
    QVERIFY(seen);
}

}  // namespace vindle

QTEST_MAIN(vindle::FileDialogsTest)
#include "file_dialogs_test.moc"
