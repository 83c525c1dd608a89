// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QPoint>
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

// Where the window's frame goes on a screen of the given size: centred, with the divisions
// truncating toward zero, so a screen narrower than the frame gives a small negative position.
QPoint centredPosition(QSize screen);

// The idle text of the information box: release and date, credit, and the tools of this build.
QString aboutText();

// The one font of every control: the platform's general font at 8 pt, made smaller while the
// longest summary line would not fit one line of the information box, or its four lines the box.
QFont guiFont();

// The application's own icon (32 x 32), the status icon of a good checksum.
QIcon applicationIcon();

// The picture the status icon shows for each kind.
QPixmap statusPixmap(StatusIcon kind);

// The program's only window: twelve controls at fixed positions, Idle with no image held and
// Loaded while one is. Every command runs to its end before the next input is taken.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    explicit MainWindow(Dialogs& dialogs, QWidget* parent = nullptr);
    ~MainWindow() override;

    WindowState windowState() const { return held_ ? WindowState::Loaded : WindowState::Idle; }
    StatusIcon statusIcon() const { return statusIconKind_; }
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
