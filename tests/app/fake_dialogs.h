// SPDX-License-Identifier: MIT
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QWidget>

#include "app/file_dialogs.h"

namespace vindle::testing {

// Answers the window's dialogs from a script and records every question asked.
class FakeDialogs final : public Dialogs {
public:
    struct FileQuestion {
        QWidget* owner;
        FileDialogMode mode;
        QString initialPath;
    };
    struct ErrorBox {
        QWidget* owner;
        QString caption;
        QString text;
    };

    // The next answers of chooseFile in order; an empty one, or none left, is a cancel.
    std::deque<QString> answers;
    // Runs while a file dialog is up, as if the user did something else meanwhile.
    std::function<void()> whileOpen;

    std::vector<FileQuestion> fileQuestions;
    std::vector<ErrorBox> errorBoxes;

    std::optional<QString> chooseFile(QWidget* owner, FileDialogMode mode,
                                      const QString& initialPath) override {
        fileQuestions.push_back({owner, mode, initialPath});
        if (whileOpen) {
            whileOpen();
        }
        if (answers.empty()) {
            return std::nullopt;
        }
        const QString answer = answers.front();
        answers.pop_front();
        if (answer.isEmpty()) {
            return std::nullopt;
        }
        return answer;
    }

    void showError(QWidget* owner, const QString& caption, const QString& text) override {
        errorBoxes.push_back({owner, caption, text});
    }
};

}  // namespace vindle::testing
