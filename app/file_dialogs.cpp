// SPDX-License-Identifier: MIT
#include "app/file_dialogs.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace vindle {

namespace {

// A message box whose text is shown as it stands: a file name may look like markup.
bool askOrTell(QWidget* owner, const QString& title, const QString& text, bool ask) {
    QMessageBox box(ask ? QMessageBox::Warning : QMessageBox::Warning, title, text,
                    ask ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    if (ask) {
        box.setDefaultButton(QMessageBox::No);
    }
    return box.exec() == QMessageBox::Yes;
}

QString dialogTitle(FileDialogMode mode) {
    return fileDialogSpec(mode).save ? QStringLiteral("Save As") : QStringLiteral("Open");
}

// Qt's own dialog checks a confirmed name where it stands, and stays open when it refuses it, as
// the dialogs of the Kickstart tools always have. A desktop dialog has closed by the time it
// answers; chooseFile checks its name and shows it again where the user left it.
class FileDialog final : public QFileDialog {
public:
    FileDialog(QWidget* owner, FileDialogMode mode, const QString& initialPath,
               std::optional<FileIdentity> openImage)
        : QFileDialog(owner), mode_(mode), openImage_(openImage) {
        configureFileDialog(*this, mode, initialPath);
    }

    // The name the user confirmed, and whether it was checked here already.
    const QString& typed() const { return typed_; }
    const QString& chosen() const { return chosen_; }
    bool checkedHere() const { return checkedHere_; }

protected:
    // Qt's open dialog enables Open only for a name that exists as typed; a name that exists only
    // with the default suffix must be confirmable too. The name is checked when it is confirmed.
    void showEvent(QShowEvent* event) override {
        QFileDialog::showEvent(event);
        if (confirm_ != nullptr || fileDialogSpec(mode_).save) {
            return;
        }
        auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        name_ = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (buttons != nullptr && name_ != nullptr) {
            confirm_ = buttons->button(QDialogButtonBox::Open);
        }
        if (confirm_ != nullptr) {
            // Qt decides after every change of the name, and on its own signals besides.
            confirm_->installEventFilter(this);
            connect(name_, &QLineEdit::textChanged, this, [this] { keepConfirmable(); });
            keepConfirmable();
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == confirm_ && event->type() == QEvent::EnabledChange) {
            keepConfirmable();
        }
        return QFileDialog::eventFilter(watched, event);
    }

public:
    void accept() override {
        const QStringList files = selectedFiles();
        if (files.isEmpty() || files.front().isEmpty()) {
            return;
        }
        typed_ = files.front();
        // A desktop dialog has closed by now: Qt made none of its own widgets and keeps this one
        // off the screen. Its answer is checked outside, where the dialog can be shown again.
        checkedHere_ = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) != nullptr &&
                       !testAttribute(Qt::WA_DontShowOnScreen);
        if (!checkedHere_) {
            QDialog::accept();
            return;
        }
        const CheckedName checked = checkChosenName(mode_, typed_, openImage_);
        switch (checked.verdict) {
            case CheckedName::EnterFolder:
                setDirectory(checked.path);
                if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                    name->clear();
                }
                return;
            case CheckedName::Refuse:
                askOrTell(this, windowTitle(), checked.message, false);
                return;
            case CheckedName::AskOverwrite:
                if (!askOrTell(this, windowTitle(), checked.message, true)) {
                    return;
                }
                break;
            case CheckedName::Accept:
                break;
        }
        chosen_ = checked.path;
        QDialog::accept();
    }

private:
    void keepConfirmable() {
        if (!confirm_->isEnabled() && !name_->text().isEmpty()) {
            confirm_->setEnabled(true);
        }
    }

    FileDialogMode mode_;
    std::optional<FileIdentity> openImage_;
    QPushButton* confirm_ = nullptr;
    QLineEdit* name_ = nullptr;
    QString typed_;
    QString chosen_;
    bool checkedHere_ = false;
};

}  // namespace

// "All Files" must list every file. The pattern *.* would hide names without a dot here (a ROM
// image is often saved without a suffix), so the pattern of every file is *.
FileDialogSpec fileDialogSpec(FileDialogMode mode) {
    switch (mode) {
        case FileDialogMode::OpenImage:
            return {false, {"Kickstart Images (*.rom)", "All Files (*)"}, "rom"};
        case FileDialogMode::SaveReport:
            return {true, {"Text Files (*.txt)", "All Files (*)"}, "txt"};
        case FileDialogMode::SaveModule:
            break;
    }
    return {true, {"Binary Files (*.bin)", "All Files (*)"}, "bin"};
}

void configureFileDialog(QFileDialog& dialog, FileDialogMode mode, const QString& initialPath) {
    const FileDialogSpec spec = fileDialogSpec(mode);
    dialog.setAcceptMode(spec.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // The desktop's own dialog gets no title of its own from Qt: it is given the usual one.
    dialog.setWindowTitle(dialogTitle(mode));
    // Opening accepts only an existing file; saving any name (checkChosenName checks the folder).
    dialog.setFileMode(spec.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Qt and the desktop add a default suffix even to a name that exists as typed, and ask about
    // replacing the name as typed; both are checkChosenName's, so the dialog gets neither.
    dialog.setDefaultSuffix(QString());
    dialog.setOption(QFileDialog::DontConfirmOverwrite, spec.save);
    if (!spec.save) {
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    }
    dialog.setNameFilters(spec.nameFilters);
    dialog.selectNameFilter(spec.nameFilters.front());
    if (initialPath.isEmpty()) {
        return;
    }
    // A refused drop of a folder leaves the folder's path behind: the dialog then starts in it.
    if (QFileInfo(initialPath).isDir()) {
        dialog.setDirectory(initialPath);
    } else {
        dialog.selectFile(initialPath);
    }
}

CheckedName checkChosenName(FileDialogMode mode, const QString& typed,
                            std::optional<FileIdentity> openImage) {
    const FileDialogSpec spec = fileDialogSpec(mode);
    const QFileInfo asTyped(typed);
    QFileInfo found = asTyped;
    if (!asTyped.exists() && !asTyped.fileName().contains(QLatin1Char('.'))) {
        found = QFileInfo(typed + QLatin1Char('.') + spec.defaultSuffix);
    }
    const QString path = found.absoluteFilePath();
    if (found.isDir()) {
        return {CheckedName::EnterFolder, path, QString()};
    }
    if (!spec.save) {
        if (!found.exists()) {
            return {CheckedName::Refuse, QString(),
                    QStringLiteral("%1\nFile not found.\nPlease verify the correct file name was "
                                   "given.")
                        .arg(asTyped.fileName())};
        }
        return {CheckedName::Accept, path, QString()};
    }
    if (!QFileInfo(found.absolutePath()).isDir()) {
        return {CheckedName::Refuse, QString(),
                QStringLiteral("%1\nFolder not found.\nPlease verify the correct folder name was "
                               "given.")
                    .arg(QDir::toNativeSeparators(found.absolutePath()))};
    }
    if (openImage && fileIdentity(QFile::encodeName(path).toStdString()) == openImage) {
        return {CheckedName::Refuse, QString(),
                QStringLiteral("%1\nThis is the open Kickstart image.\nPlease give another file "
                               "name.")
                    .arg(found.fileName())};
    }
    if (found.exists()) {
        return {
            CheckedName::AskOverwrite, path,
            QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(found.fileName())};
    }
    return {CheckedName::Accept, path, QString()};
}

std::optional<QString> chooseChecked(
    FileDialogMode mode, const QString& initialPath,
    const std::function<std::optional<DialogAnswer>(const QString&)>& show,
    const std::function<bool(const QString&, bool)>& say, std::optional<FileIdentity> openImage) {
    QString seed = initialPath;
    for (;;) {
        const std::optional<DialogAnswer> answer = show(seed);
        if (!answer) {
            return std::nullopt;
        }
        if (answer->checked) {
            return answer->checked;
        }
        const CheckedName checked = checkChosenName(mode, answer->typed, openImage);
        switch (checked.verdict) {
            case CheckedName::Accept:
                return checked.path;
            case CheckedName::AskOverwrite:
                if (say(checked.message, true)) {
                    return checked.path;
                }
                seed = answer->typed;
                break;
            case CheckedName::Refuse:
                say(checked.message, false);
                seed = answer->typed;
                break;
            case CheckedName::EnterFolder:
                seed = checked.path;
                break;
        }
    }
}

std::optional<QString> QtDialogs::chooseFile(QWidget* owner, FileDialogMode mode,
                                             const QString& initialPath,
                                             std::optional<FileIdentity> openImage) {
    const auto show = [owner, mode, openImage](const QString& seed) -> std::optional<DialogAnswer> {
        FileDialog dialog(owner, mode, seed, openImage);
        if (dialog.exec() != QDialog::Accepted) {
            return std::nullopt;
        }
        if (dialog.checkedHere()) {
            return DialogAnswer{dialog.typed(), dialog.chosen()};
        }
        return DialogAnswer{dialog.typed(), std::nullopt};
    };
    const auto say = [owner, mode](const QString& text, bool ask) {
        return askOrTell(owner, dialogTitle(mode), text, ask);
    };
    return chooseChecked(mode, initialPath, show, say, openImage);
}

void QtDialogs::showError(QWidget* owner, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace vindle
