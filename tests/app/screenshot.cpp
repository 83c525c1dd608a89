// SPDX-License-Identifier: MIT
// Draws the window in its four states with images built by the tests, for the documentation:
//     xvfb-run -a vindle_screenshot docs
// writes window-idle.png, window-loaded.png (a module chosen), window-refused.png and
// window-bad.png into the folder given.
#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "app/main_window.h"
#include "tests/app/fake_dialogs.h"
#include "tests/support/image_builder.h"

namespace {

using vindle::testing::ChecksumFix;
using vindle::testing::ImageBuilder;

bool save(vindle::MainWindow& window, const QString& folder, const char* name) {
    QTest::qWait(50);
    const QString path = QDir(folder).filePath(QLatin1String(name));
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "vindle_screenshot: %s not written\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: vindle_screenshot <folder>\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    vindle::testing::FakeDialogs dialogs;
    vindle::MainWindow window(dialogs);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) {
        std::fputs("vindle_screenshot: the window did not come up\n", stderr);
        return 1;
    }
    auto* open = window.findChild<QPushButton*>(QStringLiteral("openButton"));
    auto* close = window.findChild<QPushButton*>(QStringLiteral("closeButton"));
    auto* list = window.findChild<QListWidget*>(QStringLiteral("moduleList"));
    const auto openImage = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = vindle::testing::writeTempFile(name, bytes);
        dialogs.answers.push_back(QFile::decodeName(QByteArray::fromStdString(path)));
        open->click();
    };

    bool written = save(window, folder, "window-idle.png");

    openImage("kickstart.rom", ImageBuilder().storedChecksum(0x9FDEEEF6).modules(43).build());
    list->setFocus();
    list->setCurrentRow(4);
    written = window.windowState() == vindle::WindowState::Loaded &&
              save(window, folder, "window-loaded.png") && written;
    close->click();

    openImage("short.rom", std::vector<std::uint8_t>(1000));
    written = save(window, folder, "window-refused.png") && written;

    openImage(
        "bad.rom",
        ImageBuilder().storedChecksum(0x9FDEEEF6).modules(43).checksum(ChecksumFix::Wrong).build());
    written = window.windowState() == vindle::WindowState::Loaded &&
              save(window, folder, "window-bad.png") && written;
    return written ? 0 : 1;
}
