// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>

#include <QAccessible>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include "app/box_texts.h"
#include "app/file_dialogs.h"
#include "app/window_layout.h"
#include "base/failure_texts.h"
#include "identity/known_dumps.h"
#include "sequence/analysis.h"

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace vindle {

// "Vindle 1.11"
QString mainWindowTitle();

enum class WindowState { Idle, Loaded };
enum class StatusIcon { Information, Error, Application };

// The idle text of the information box: release and date, credit, and the tools of this build.
QString aboutText();

// The application's own icon, drawn at every size the desktop asks for; the status icon of a good
// checksum.
QIcon applicationIcon();

// The text the window shows in the information box when memory runs out: outOfMemoryText after
// the box's empty first line, as an analysis that could not allocate its image shows it. A message
// box shows outOfMemoryText alone.
QString outOfMemoryShown();

// A tooltip that shows text as it stands: never read as rich text, whatever it holds.
QString plainToolTip(const QString& text);

// The tooltip of the information box: the full path of the file it tells about (the image open,
// or the file refused), and after it what else is known of that file (the known dump it is), each
// as it stands. Empty when the box tells about no file.
QString informationToolTip(const QString& path, const QString& knownDump = QString());

// The known dump a file's bytes are, as vindle-check's default line says it, without the blanks
// and brackets that set it off on the line: "known dump: Kickstart 3.1 (40.68) for A1200,
// verified, 4 lists". Empty when the lists know nothing of it. Costs one CRC32 for a file no list
// knows.
QString knownDumpText(const DumpLookup& lookup, Bytes bytes);

// The picture the status icon shows for each kind: 32 x 32 points, drawn for a screen with the
// given number of device pixels per point.
QPixmap statusPixmap(StatusIcon kind, qreal devicePixelRatio = 1.0);

// The program's only window: twelve controls at fixed positions, Idle with no image held and
// Loaded while one is. Every command runs to its end before the next input is taken.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    explicit MainWindow(Dialogs& dialogs, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The known dumps the files opened are looked up in: the built-in table unless replaced here
    // (the rows stay the caller's and must outlive the window's use of them).
    void setKnownDumps(std::span<const KnownDump> rows);

    WindowState windowState() const { return held_ ? WindowState::Loaded : WindowState::Idle; }
    StatusIcon statusIcon() const { return statusIconKind_; }
    // What the status icon stands for, in words: "information", "OK", "NONE", "BAD" or "error".
    QString statusWord() const;
    // The one file path that dialogs, drops, loading, report and extraction share.
    const std::string& pathBuffer() const { return pathBuffer_; }
    QPushButton* rememberedButton() const { return rememberedButton_; }
    // The font of every control and the factor the layout is scaled by.
    const WindowScale& scale() const { return scale_; }

    // Where the window tells the desktop's screen reader that a box's text changed; by default
    // through Qt to the reader, if one listens.
    std::function<void(QAccessibleEvent*)> announce = &QAccessible::updateAccessibility;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createControls();
    void createShortcuts();
    void describeControls();
    void showInformationMenu();
    // Runs a command; when memory runs out inside it, says so instead of ending the program.
    template <class Command>
    void guarded(Command&& command);
    void showOutOfMemory();
    QPushButton* addButton(const char* name, const char* text, QRect geometry, bool enabled);
    QLabel* addLabel(const char* name, const QString& text, QRect geometry, bool enabled);
    QGroupBox* addGroup(const char* name, const char* title, QRect geometry, bool enabled);

    bool chooseFile(FileDialogMode mode);
    void openImage();
    void saveReport();
    void extractModule();
    void quit();
    void analyse();
    void showFailure(const QString& text, const QString& knownDump = QString());
    void showLoadedState();
    void showIdleState();
    void showModuleDetails();
    void setStatusIcon(StatusIcon kind);
    void setBoxText(QLabel* label, const QString& text);
    // The file the information box tells about: the image open or the file refused, or none, and
    // the known dump it is.
    void setInformationFile(const std::string& path, const QString& knownDump = QString());
    // The push button that last had the focus: it keeps the default-button look, and it gets the
    // focus back whenever the window is activated again.
    void setRememberedButton(QPushButton* button);
    void focusButton(QPushButton* button);
    void releaseHeldImage();

    Dialogs& dialogs_;
    WindowScale scale_;
    std::optional<AnalysisResult> held_;
    // The file the held image was read from, which a save never writes over.
    std::optional<FileIdentity> heldFile_;
    std::string pathBuffer_;
    int selectedModule_ = -1;
    StatusIcon statusIconKind_ = StatusIcon::Information;
    QString statusWord_;
    QColor buttonFaceColour_;
    QString informationFile_;
    QString informationKnownDump_;
    DumpLookup knownDumps_{{builtInDumps()}};

    QPushButton* openButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QPushButton* saveReportButton_ = nullptr;
    QPushButton* quitButton_ = nullptr;
    QGroupBox* infoGroup_ = nullptr;
    QLabel* infoText_ = nullptr;
    QLabel* statusIcon_ = nullptr;
    QLabel* modulesLabel_ = nullptr;
    QListWidget* moduleList_ = nullptr;
    QGroupBox* moduleGroup_ = nullptr;
    QLabel* moduleDetails_ = nullptr;
    QPushButton* extractButton_ = nullptr;
    QPushButton* rememberedButton_ = nullptr;
};

}  // namespace vindle
