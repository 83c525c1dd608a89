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
        std::optional<FileIdentity> openImage;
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
    // When set, each answer is checked as a desktop dialog's is (chooseChecked): a refusal is
    // told and the dialog asked again, an overwrite question answered yes.
    bool checkAnswers = false;
    std::vector<QString> told;

    std::vector<FileQuestion> fileQuestions;
    std::vector<ErrorBox> errorBoxes;

    std::optional<QString> chooseFile(QWidget* owner, FileDialogMode mode,
                                      const QString& initialPath,
                                      std::optional<FileIdentity> openImage) override {
        if (checkAnswers) {
            return chooseChecked(
                mode, initialPath,
                [&](const QString& seed) -> std::optional<DialogAnswer> {
                    const std::optional<QString> answer = nextAnswer(owner, mode, seed, openImage);
                    if (!answer) {
                        return std::nullopt;
                    }
                    return DialogAnswer{*answer, std::nullopt};
                },
                [this](const QString& text, bool ask) {
                    told.push_back(text);
                    return ask;
                },
                openImage);
        }
        return nextAnswer(owner, mode, initialPath, openImage);
    }

    void showError(QWidget* owner, const QString& caption, const QString& text) override {
        errorBoxes.push_back({owner, caption, text});
    }

private:
    std::optional<QString> nextAnswer(QWidget* owner, FileDialogMode mode,
                                      const QString& initialPath,
                                      std::optional<FileIdentity> openImage) {
        fileQuestions.push_back({owner, mode, initialPath, openImage});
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
};

}  // namespace vindle::testing
