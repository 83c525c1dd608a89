// SPDX-License-Identifier: MIT
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>

#include <QByteArray>
#include <QMessageBox>
#include <QString>

#include "app/application.h"
#include "app/display_check.h"
#include "app/file_dialogs.h"
#include "app/main_window.h"
#include "base/output_file.h"

namespace {

// Qt ends the process when no window system can be reached (a display that is named but gone);
// say what to do instead before it does, and leave with a failure code rather than an abort.
void startupMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    if (type == QtFatalMsg) {
        std::fputs(vindle::displayFailedText, stderr);
        std::fputs(vindle::noDisplayHint, stderr);
        std::_Exit(EXIT_FAILURE);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    if (!vindle::displayAvailable(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
                                  std::getenv("QT_QPA_PLATFORM"))) {
        std::fputs(vindle::noDisplayText, stderr);
        std::fputs(vindle::noDisplayHint, stderr);
        return EXIT_FAILURE;
    }

    // A file that outgrows the size limit (ulimit -f) fails its write like a full disk, so the
    // writer removes what it began and says so, instead of the program being ended mid-write.
    std::signal(SIGXFSZ, SIG_IGN);
    // Ended by a signal while a report or a module is being written: no half-made file is left.
    vindle::removeTemporariesOnSignals();

    // The program reads no command line: a path given there is not opened, and Qt sees only the
    // program's name.
    int qtArgc = argc > 0 ? 1 : 0;
    char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};

    const QtMessageHandler previousHandler = qInstallMessageHandler(startupMessageHandler);
    vindle::Application application(qtArgc, qtArgv);
    application.setDesktopFileName(QStringLiteral("org.vindle.Vindle"));
    qInstallMessageHandler(previousHandler);
    application.setWindowIcon(vindle::applicationIcon());

    vindle::QtDialogs dialogs;
    std::unique_ptr<vindle::MainWindow> window;
    try {
        window = std::make_unique<vindle::MainWindow>(dialogs);
    } catch (const std::exception&) {
        // The window could not be made (out of memory): say so in a box of its own, as the
        // program always has, and end normally.
        QMessageBox::critical(nullptr, QStringLiteral("Error!"),
                              QStringLiteral("Window Creation Failed!"));
        return 0;
    }
    window->show();
    // Events that run out of memory are caught one by one (Application::notify); this is for
    // what runs outside them.
    try {
        return application.exec();
    } catch (const std::bad_alloc&) {
        std::fputs(vindle::outOfMemoryText, stderr);
        std::fputc('\n', stderr);
        return EXIT_FAILURE;
    }
}
