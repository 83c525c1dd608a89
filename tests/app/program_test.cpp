// SPDX-License-Identifier: MIT
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include "app/display_check.h"

namespace vindle {

// Checks when a display counts as available, and what the built program does when it cannot get
// one. Qt Test runs each slot ending in _data first and then calls its namesake once per row. The
// first pair calls the check directly with three strings; the second starts the real program as a
// child process and judges it by exit code and output.
class ProgramTest : public QObject {
    Q_OBJECT

private slots:
    void displayAvailable_data();
    void displayAvailable();
    void withoutADisplayItNamesTheCommandLineCompanion_data();
    void withoutADisplayItNamesTheCommandLineCompanion();
};

void ProgramTest::displayAvailable_data() {
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<bool>("available");
    QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray() << false;
    // Set but empty must give the same answer as unset. QByteArray("") is not null, so this row
    // passes pointers to empty strings where the row above passes nullptr.
    QTest::newRow("all empty") << QByteArray("") << QByteArray("") << QByteArray("") << false;
    QTest::newRow("X11") << QByteArray(":0") << QByteArray() << QByteArray() << true;
    QTest::newRow("Wayland") << QByteArray() << QByteArray("wayland-0") << QByteArray() << true;
    QTest::newRow("platform chosen")
        << QByteArray() << QByteArray() << QByteArray("offscreen") << true;
}

void ProgramTest::displayAvailable() {
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, wayland);
    QFETCH(QByteArray, platform);
    QFETCH(bool, available);
    const auto value = [](const QByteArray& text) {
        return text.isNull() ? nullptr : text.constData();
    };
    // The vindle:: is needed: inside this slot the bare name would find the slot itself, which
    // takes no arguments.
    QCOMPARE(vindle::displayAvailable(value(display), value(wayland), value(platform)), available);
}

void ProgramTest::withoutADisplayItNamesTheCommandLineCompanion_data() {
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no display named")
        << QString() << QString::fromLatin1(noDisplayText) + QString::fromLatin1(noDisplayHint);
    QTest::newRow("a display that is not there")
        << QStringLiteral(":4711")
        << QString::fromLatin1(displayFailedText) + QString::fromLatin1(noDisplayHint);
}

void ProgramTest::withoutADisplayItNamesTheCommandLineCompanion() {
    QFETCH(QString, display);
    QFETCH(QString, expected);
    // Starts empty, so a WAYLAND_DISPLAY or QT_QPA_PLATFORM set for the test run cannot reach the
    // child and give it a display.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("HOME"), QDir::tempPath());
    // The first row leaves DISPLAY unset; the second names :4711, so the program passes its own
    // check and fails later, with the other text.
    if (!display.isEmpty()) {
        environment.insert(QStringLiteral("DISPLAY"), display);
    }
    QProcess program;
    program.setProcessEnvironment(environment);
    // A path on the command line changes nothing.
    program.start(QStringLiteral(VINDLE_PROGRAM), {QStringLiteral("/tmp/kick.rom")});
    // Also false if the program could not be started, or still runs after 30 seconds.
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    // Compares the end alone, since Qt may print messages of its own first.
    QVERIFY2(errors.endsWith(expected), qPrintable(errors));
    QVERIFY(program.readAllStandardOutput().isEmpty());
}

}  // namespace vindle

QTEST_MAIN(vindle::ProgramTest)
#include "program_test.moc"
