// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QApplication>

namespace vindle {

// The window's class on the desktop (the class of its X11 WM_CLASS, which Qt takes from the
// application's name); the desktop entry names it in StartupWMClass, so a launcher or task bar
// ties the running window to the entry whatever name the program was started by.
inline constexpr const char* windowClassName = "vindle";

// The program's application object. Memory that runs out in the handling of any event ends that
// event, not the program: the window's memory text is shown and the program goes on, with the
// files it has written whole (every write goes to a temporary file first).
class Application final : public QApplication {
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // What is done when memory ran out; by default a message box with the memory text, or a line
    // on standard error when even that cannot be shown.
    std::function<void()> outOfMemory;
};

void showOutOfMemoryBox();

}  // namespace vindle
