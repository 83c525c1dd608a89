// SPDX-License-Identifier: MIT
#include "app/application.h"

#include <cstdio>
#include <new>

#include <QMessageBox>

#include "app/main_window.h"

namespace vindle {

// Catches std::bad_alloc at the point where Qt hands an event to its receiver, and reports it
// through a replaceable handler that defaults to a message box.
Application::Application(int& argc, char** argv)
    : QApplication(argc, argv), outOfMemory(showOutOfMemoryBox) {
    setApplicationName(QLatin1String(windowClassName));
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        // Calling an empty std::function would throw std::bad_function_call out of this catch
        // block.
        if (outOfMemory) {
            outOfMemory();
        }
        return false;
    }
}

void showOutOfMemoryBox() {
    // Building the box allocates too; a second std::bad_alloc must end here, as notify's catch
    // block would let it escape.
    try {
        QMessageBox box(QMessageBox::Critical, mainWindowTitle(),
                        QLatin1String(outOfMemoryText), QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    } catch (const std::bad_alloc&) {
        std::fputs("vindle: out of memory\n", stderr);
    }
}

}  // namespace vindle
