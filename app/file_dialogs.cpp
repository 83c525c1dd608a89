// SPDX-License-Identifier: MIT
#include "app/file_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace vindle {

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
    // Opening accepts only an existing file; saving asks before an existing file is replaced.
    dialog.setFileMode(spec.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setNameFilters(spec.nameFilters);
    dialog.selectNameFilter(spec.nameFilters.front());
    dialog.setDefaultSuffix(spec.defaultSuffix);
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

std::optional<QString> QtDialogs::chooseFile(QWidget* owner, FileDialogMode mode,
                                             const QString& initialPath) {
    QFileDialog dialog(owner);
    configureFileDialog(dialog, mode, initialPath);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) {
        return std::nullopt;
    }
    return chosen.front();
}

void QtDialogs::showError(QWidget* owner, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, owner);
    box.exec();
}

}  // namespace vindle
