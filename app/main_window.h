// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include "app/file_dialogs.h"
#include "sequence/analysis.h"

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace vindle {

// "Vindle 1.11"
QString mainWindowTitle();
// The frame the layout was drawn for is 455 x 480 with a thin border and a caption; its client
// area, which holds every control (they end at x 439, y 443), is 449 x 451.
inline constexpr QSize frameSize{455, 480};
inline constexpr QSize clientSize{449, 451};

enum class WindowState { Idle, Loaded };
enum class StatusIcon { Information, Error, Application };

// Where the window's frame goes on a screen with the given geometry (in the desktop's coordinates;
// the primary screen need not start at 0,0): centred, with the divisions truncating toward zero, so
// a screen narrower than the frame gives a position a little left of or above the screen.
QPoint centredPosition(QRect screen);

// The idle text of the information box: release and date, credit, and the tools of this build.
QString aboutText();

// The one font of every control: the platform's general font at 8 pt, made smaller (to 6 pt at
// the least) while the widest summary, failure or about text would not fit the information box
// line for line, or the longest module details the details box.
QFont guiFont();

// The application's own icon, drawn at every size the desktop asks for; the status icon of a good
// checksum.
QIcon applicationIcon();

// The text the window shows when memory runs out, in the information box or a message box.
inline constexpr const char* outOfMemoryText =
    "\nCan't allocate memory.\nFree some memory (close programs).";

// A tooltip that shows text as it stands: never read as rich text, whatever it holds.
QString plainToolTip(const QString& text);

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

    WindowState windowState() const { return held_ ? WindowState::Loaded : WindowState::Idle; }
    StatusIcon statusIcon() const { return statusIconKind_; }
    // What the status icon stands for, in words: "information", "OK", "NONE", "BAD" or "error".
    QString statusWord() const;
    // The one file path that dialogs, drops, loading, report and extraction share.
    const std::string& pathBuffer() const { return pathBuffer_; }
    QPushButton* rememberedButton() const { return rememberedButton_; }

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
    void showFailure(const QString& text);
    void showLoadedState();
    void showIdleState();
    void showModuleDetails();
    void setStatusIcon(StatusIcon kind);
    void setBoxText(QLabel* label, const QString& text);
    // The push button that last had the focus: it keeps the default-button look, and it gets the
    // focus back whenever the window is activated again.
    void setRememberedButton(QPushButton* button);
    void focusButton(QPushButton* button);
    void releaseHeldImage();

    Dialogs& dialogs_;
    std::optional<AnalysisResult> held_;
    std::string pathBuffer_;
    int selectedModule_ = -1;
    StatusIcon statusIconKind_ = StatusIcon::Information;
    QString statusWord_;
    QColor buttonFaceColour_;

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
