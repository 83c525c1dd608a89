// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

#include "base/file_identity.h"

class QFileDialog;
class QWidget;

namespace vindle {

// What a file dialog is for. Any mode other than OpenImage and SaveReport saves a module.
enum class FileDialogMode { OpenImage = 0, SaveReport = 1, SaveModule = 2 };

// The fixed shape of each dialog: filters in order (the first one is selected every time, so a
// dialog never remembers the filter chosen last), the suffix added to a name typed without one,
// and whether it opens an existing file or saves (asking before an existing file is replaced).
struct FileDialogSpec {
    bool save = false;
    QStringList nameFilters;
    QString defaultSuffix;
};

FileDialogSpec fileDialogSpec(FileDialogMode mode);

// Sets up a dialog for mode, starting at initialPath (the shared path buffer; empty at start).
// The default suffix and the overwrite question are not left to the dialog (see checkChosenName);
// opening always uses Qt's own dialog, since the desktop's open dialogs refuse a typed name that
// does not exist before the default suffix could be added to it.
void configureFileDialog(QFileDialog& dialog, FileDialogMode mode, const QString& initialPath);

// What a name confirmed in a dialog of mode comes to. The name as typed when a file of that name
// exists; else, typed without a suffix, the name with the default suffix. Opening takes only an
// existing file, saving only a name in an existing folder and asks before an existing file is
// replaced; a folder is opened in the dialog instead. Saving never takes the open image
// (openImage: the same file, by whatever name or link it is reached): the image being checked
// is not written over by its own report or module.
struct CheckedName {
    enum Verdict { Accept, AskOverwrite, Refuse, EnterFolder };
    Verdict verdict = Refuse;
    QString path;     // the file to open or write, or the folder to enter
    QString message;  // the refusal, or the overwrite question, naming the file as found
};

CheckedName checkChosenName(FileDialogMode mode, const QString& typed,
                            std::optional<FileIdentity> openImage = std::nullopt);

// One answer of a file dialog: the name confirmed, and the path it came to when the dialog
// checked it itself (Qt's own dialog, which stays open on a refusal). A desktop dialog has closed
// when it answers.
struct DialogAnswer {
    QString typed;
    std::optional<QString> checked;
};

// Shows a dialog through show (seeded with a path) until a name is confirmed that checkChosenName
// accepts, or the dialog is cancelled. A name the dialog did not check is checked here: a refusal
// or an overwrite question goes through say (its text, and whether it asks), and the dialog is
// shown again where the user left it.
std::optional<QString> chooseChecked(
    FileDialogMode mode, const QString& initialPath,
    const std::function<std::optional<DialogAnswer>(const QString&)>& show,
    const std::function<bool(const QString&, bool)>& say,
    std::optional<FileIdentity> openImage = std::nullopt);

// The modal questions the window asks. The window is given one of these so that its tests can
// answer them; the program uses QtDialogs.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // The open or save dialog of mode, modal to owner and seeded with initialPath. The confirmed
    // full path, or nothing when the user cancelled or the dialog failed. A save dialog refuses
    // openImage, the file of the image open in the window, if there is one.
    virtual std::optional<QString> chooseFile(QWidget* owner, FileDialogMode mode,
                                              const QString& initialPath,
                                              std::optional<FileIdentity> openImage) = 0;

    // A modal message box owned by owner, with the error icon and a single OK button.
    virtual void showError(QWidget* owner, const QString& caption, const QString& text) = 0;
};

// The program's dialogs: the desktop's own file dialogs to save where it offers them, Qt's
// otherwise and to open; every text in them and in the message boxes is shown as plain text.
class QtDialogs final : public Dialogs {
public:
    std::optional<QString> chooseFile(QWidget* owner, FileDialogMode mode,
                                      const QString& initialPath,
                                      std::optional<FileIdentity> openImage) override;
    void showError(QWidget* owner, const QString& caption, const QString& text) override;
};

}  // namespace vindle
