// SPDX-License-Identifier: MIT
// Draws the window with images built by the tests, for the documentation:
//     xvfb-run -a vindle_screenshot docs
// writes window-idle.png, window-loaded.png (a module chosen), window-refused.png and
// window-bad.png into the folder given, at the desktop's font; then the loaded window on a screen
// of two device pixels per point (window-loaded-2x.png) and with a dark palette, as a dark desktop
// theme gives it (window-loaded-dark.png).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPalette>
#include <QProcess>
#include <QProcessEnvironment>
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

// The palette of a dark desktop theme: light text on dark faces, a blue highlight.
QPalette darkPalette() {
    const QColor face(0x35, 0x35, 0x35);
    const QColor base(0x2A, 0x2A, 0x2A);
    const QColor text(0xE6, 0xE6, 0xE6);
    const QColor disabled(0x80, 0x80, 0x80);
    QPalette palette(face);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, face);
        palette.setColor(group, QPalette::Button, face);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase, face);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::ToolTipBase, base);
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    palette.setColor(QPalette::Disabled, QPalette::Window, face);
    palette.setColor(QPalette::Disabled, QPalette::Button, face);
    palette.setColor(QPalette::Disabled, QPalette::Base, face);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    palette.setColor(QPalette::Disabled, QPalette::Text, disabled);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x50, 0x50, 0x50));
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, disabled);
    return palette;
}

// Shows the window through its states and saves each picture whose name is given.
bool draw(const QString& folder, const char* idle, const char* loaded, const char* refused,
          const char* bad) {
    vindle::testing::FakeDialogs dialogs;
    vindle::MainWindow window(dialogs);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) {
        std::fputs("vindle_screenshot: the window did not come up\n", stderr);
        return false;
    }
    auto* open = window.findChild<QPushButton*>(QStringLiteral("openButton"));
    auto* close = window.findChild<QPushButton*>(QStringLiteral("closeButton"));
    auto* list = window.findChild<QListWidget*>(QStringLiteral("moduleList"));
    const auto openImage = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = vindle::testing::writeTempFile(name, bytes);
        dialogs.answers.push_back(QFile::decodeName(QByteArray::fromStdString(path)));
        open->click();
    };
    std::fprintf(stderr, "vindle_screenshot: %s %g pt, factor %.2f, %d x %d\n",
                 qPrintable(window.scale().font.family()), window.scale().font.pointSizeF(),
                 window.scale().factor, window.width(), window.height());

    bool written = idle == nullptr || save(window, folder, idle);

    openImage("kickstart.rom", ImageBuilder().storedChecksum(0x9FDEEEF6).modules(43).build());
    list->setFocus();
    list->setCurrentRow(4);
    written = window.windowState() == vindle::WindowState::Loaded &&
              (loaded == nullptr || save(window, folder, loaded)) && written;
    close->click();

    openImage("short.rom", std::vector<std::uint8_t>(1000));
    written = (refused == nullptr || save(window, folder, refused)) && written;

    openImage(
        "bad.rom",
        ImageBuilder().storedChecksum(0x9FDEEEF6).modules(43).checksum(ChecksumFix::Wrong).build());
    written = window.windowState() == vindle::WindowState::Loaded &&
              (bad == nullptr || save(window, folder, bad)) && written;
    return written;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Called again by itself for the picture on a screen of two device pixels per point, which
    // Qt takes only at its start.
    const bool doubled = argc == 3 && std::strcmp(argv[1], "--doubled") == 0;
    if (doubled) {
        qputenv("QT_SCALE_FACTOR", "2");
    }
    QApplication application(argc, argv);
    if (argc != 2 && !doubled) {
        std::fputs("usage: vindle_screenshot <folder>\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[argc - 1]);
    if (doubled) {
        return draw(folder, nullptr, "window-loaded-2x.png", nullptr, nullptr) ? 0 : 1;
    }
    bool written = draw(folder, "window-idle.png", "window-loaded.png", "window-refused.png",
                        "window-bad.png");
    QProcess again;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
    again.setProcessEnvironment(environment);
    again.setProcessChannelMode(QProcess::ForwardedChannels);
    again.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--doubled"), folder});
    written = again.waitForFinished(60000) && again.exitStatus() == QProcess::NormalExit &&
              again.exitCode() == 0 && written;
    QApplication::setPalette(darkPalette());
    written = draw(folder, nullptr, "window-loaded-dark.png", nullptr, nullptr) && written;
    return written ? 0 : 1;
}
