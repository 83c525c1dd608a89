// SPDX-License-Identifier: MIT
// Memory that runs out while an event is handled ends that event, not the program.
#include <new>

#include <QFile>
#include <QTest>

#include "app/application.h"

namespace vindle {
namespace {

// An object whose every event needs more memory than there is.
class Hungry final : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) {
            throw std::bad_alloc();
        }
        return QObject::event(event);
    }
};

}  // namespace

class ApplicationTest : public QObject {
    Q_OBJECT

private slots:
    void theDesktopEntryNamesTheWindowsClass() {
        QCOMPARE(QCoreApplication::applicationName(), QLatin1String(windowClassName));
        QFile entry(QStringLiteral(VINDLE_DESKTOP_ENTRY));
        QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'));
        QVERIFY(lines.contains(QStringLiteral("StartupWMClass=") + QLatin1String(windowClassName)));
    }

    void outOfMemoryInAnEventIsReportedAndTheProgramGoesOn() {
        auto* application = static_cast<Application*>(QCoreApplication::instance());
        int reported = 0;
        application->outOfMemory = [&reported] { ++reported; };
        Hungry hungry;
        QEvent first(QEvent::User);
        QCOMPARE(QCoreApplication::sendEvent(&hungry, &first), false);
        QCOMPARE(reported, 1);
        // And the next event is handled as usual.
        QCoreApplication::postEvent(&hungry, new QEvent(QEvent::User));
        QCoreApplication::processEvents();
        QCOMPARE(reported, 2);
        QEvent other(QEvent::Timer);
        QCoreApplication::sendEvent(&hungry, &other);
        QCOMPARE(reported, 2);
    }
};

}  // namespace vindle

int main(int argc, char* argv[]) {
    vindle::Application application(argc, argv);
    vindle::ApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "application_test.moc"
