// SPDX-License-Identifier: MIT
// Draws the window with a built test image loaded and a module selected, for the documentation:
//     vindle_screenshot docs/screenshot.png
#include <cstdio>

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "app/main_window.h"
#include "tests/app/fake_dialogs.h"
#include "tests/support/image_builder.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: vindle_screenshot <file.png>\n", stderr);
        return 2;
    }
    vindle::testing::FakeDialogs dialogs;
    vindle::MainWindow window(dialogs);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) {
        std::fputs("vindle_screenshot: the window did not come up\n", stderr);
        return 1;
    }
    const std::string image = vindle::testing::writeTempFile(
        "kickstart.rom",
        vindle::testing::ImageBuilder().storedChecksum(0x9FDEEEF6).modules(43).build());
    dialogs.answers.push_back(QFile::decodeName(QByteArray::fromStdString(image)));
    window.findChild<QPushButton*>(QStringLiteral("openButton"))->click();
    auto* list = window.findChild<QListWidget*>(QStringLiteral("moduleList"));
    list->setFocus();
    list->setCurrentRow(4);
    QTest::qWait(50);
    if (window.windowState() != vindle::WindowState::Loaded || !window.grab().save(argv[1])) {
        std::fputs("vindle_screenshot: no picture written\n", stderr);
        return 1;
    }
    return 0;
}
