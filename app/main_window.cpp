// SPDX-License-Identifier: MIT
#include "app/main_window.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>

#include <algorithm>
#include <new>

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QUrl>

#include "identity/known_clause.h"
#include "modules/module_details.h"
#include "report/report.h"
#include "report/summary.h"
#include "vindle/version.h"

// Resources are compiled into the app library; a static library needs them pulled in by name.
static void initVindleResources() {
    static bool done = false;
    if (!done) {
        Q_INIT_RESOURCE(vindle);
        done = true;
    }
}

namespace vindle {

namespace {

constexpr int iconSize = 32;
// The sizes the application icon is drawn at; the desktop picks the one that suits its scale.
constexpr int applicationIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

constexpr const char* creditLine = "Written by the Vindle developers";

// The key of a button's command, as the desktop writes it, kept with the button for its tooltip.
constexpr const char* shortcutProperty = "vindleShortcut";

#define VINDLE_STRINGIFY2(x) #x
#define VINDLE_STRINGIFY(x) VINDLE_STRINGIFY2(x)
#if defined(__clang__)
constexpr const char* compilerName =
    "Clang " VINDLE_STRINGIFY(__clang_major__) "." VINDLE_STRINGIFY(
        __clang_minor__) "." VINDLE_STRINGIFY(__clang_patchlevel__);
#elif defined(__GNUC__)
constexpr const char* compilerName = "GCC " __VERSION__;
#else
constexpr const char* compilerName = "a C++20 compiler";
#endif

// Texts from the core and from the image are byte strings: ISO-8859-1, as on the Amiga. Lines end
// in CR LF there; a label breaks its lines at LF alone.
QString windowText(std::string_view text) {
    QString shown = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return shown;
}

QString firstLine(std::string_view text) {
    return windowText(text.substr(0, text.find_first_of("\r\n")));
}

QString pathText(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string pathBytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// A dropped object is taken only if it can be opened for reading and is not a folder (a folder can
// be opened here, but it holds no image). The test does not wait on a pipe that has no writer.
bool canOpenForRead(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat status {};
    const bool folder = ::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode);
    ::close(fd);
    return !folder;
}

std::optional<QString> firstLocalFile(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasUrls()) {
        return std::nullopt;
    }
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile()) {
            return url.toLocalFile();
        }
    }
    return std::nullopt;
}

// In a list of one row at most, Ctrl+click and Ctrl+Space would take the highlight off the chosen
// row while its details and Extract... stay; here the chosen row stays chosen until another is.
class ModuleList final : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override {
        const QItemSelectionModel::SelectionFlags command =
            QListWidget::selectionCommand(index, event);
        if (command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)) {
            return QItemSelectionModel::NoUpdate;
        }
        return command;
    }

    // The list shows that it has the keyboard by a frame in the highlight colour, as the other
    // controls do, so one control at a time looks focused.
    bool event(QEvent* event) override {
        const bool handled = QListWidget::event(event);
        if (event->type() == QEvent::Paint && hasFocus()) {
            QPainter painter(this);
            drawFocusFrame(painter, rect(), std::max(1, frameWidth()));
        }
        return handled;
    }

    void paintEvent(QPaintEvent* event) override {
        QListWidget::paintEvent(event);
        if (hasFocus()) {
            QPainter painter(viewport());
            drawFocusFrame(painter, viewport()->rect(), 1);
        }
    }

    void focusInEvent(QFocusEvent* event) override {
        QListWidget::focusInEvent(event);
        update();
        viewport()->update();
    }

    void focusOutEvent(QFocusEvent* event) override {
        QListWidget::focusOutEvent(event);
        update();
        viewport()->update();
    }

private:
    void drawFocusFrame(QPainter& painter, QRect area, int width) const {
        painter.setPen(palette().color(QPalette::Active, QPalette::Highlight));
        for (int ring = 0; ring < width; ++ring) {
            painter.drawRect(area.adjusted(ring, ring, -1 - ring, -1 - ring));
        }
    }
};

// A push button that shows the default-button look only while it has the keyboard. The button
// that last had the focus stays the default one (Enter clicks it once the focus comes back), but
// while the list has the focus no button looks focused.
class CommandButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        if (!hasFocus()) {
            option.features &= ~QStyleOptionButton::DefaultButton;
        }
        painter.drawControl(QStyle::CE_PushButton, option);
    }
};

// A text box whose text a screen reader reads as its text (its name says which box it is), and
// which tells the reader when the text changes, wherever the focus is.
class BoxLabel final : public QLabel {
public:
    using QLabel::QLabel;
};

class BoxAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit BoxAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    // Read-only text: no selections, the caret at the start.
    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override {
        return boxText().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(boxText().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = offset;
        return {};
    }
    using QAccessibleWidget::text;

private:
    QString boxText() const { return static_cast<const QLabel*>(object())->text(); }
};

// The program's window is a frame to the desktop's screen readers, its text boxes texts.
QAccessibleInterface* accessibleFactory(const QString&, QObject* object) {
    if (auto* window = qobject_cast<MainWindow*>(object)) {
        return new QAccessibleWidget(window, QAccessible::Window);
    }
    if (auto* box = dynamic_cast<BoxLabel*>(object)) {
        return new BoxAccessible(box);
    }
    return nullptr;
}

void installAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace

QString outOfMemoryShown() {
    return QLatin1String("\n") + QLatin1String(outOfMemoryText);
}

QString plainToolTip(const QString& text) {
    if (text.isEmpty()) {
        return text;
    }
    // Qt takes a tooltip that looks like markup for rich text; an escaped text in a preformatted
    // paragraph is shown exactly as it stands, line breaks included.
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

QString informationToolTip(const QString& path, const QString& knownDump) {
    QStringList lines;
    for (const QString& line : {path, knownDump}) {
        if (!line.isEmpty()) {
            lines << line;
        }
    }
    return plainToolTip(lines.join(QLatin1Char('\n')));
}

QString knownDumpText(const DumpLookup& lookup, Bytes bytes) {
    // The clause as the line ends with it, "  [known dump: ...]": the tooltip shows what is
    // inside the brackets.
    const std::string line = knownClause(identifyContent(lookup, bytes));
    std::string_view clause = line;
    if (clause.starts_with("  [") && clause.ends_with(']')) {
        clause = clause.substr(3, clause.size() - 4);
    }
    return QString::fromUtf8(clause.data(), static_cast<qsizetype>(clause.size()));
}

QString mainWindowTitle() {
    return QStringLiteral("Vindle ") + QLatin1String(versionText);
}

QString aboutText() {
    return QStringLiteral("%1\n%2\nBuilt with %3 and Qt %4")
        .arg(mainWindowTitle() + QStringLiteral(" (%1)").arg(QLatin1String(releaseDateText)),
             QLatin1String(creditLine), QLatin1String(compilerName), QLatin1String(QT_VERSION_STR));
}

QIcon applicationIcon() {
    initVindleResources();
    QIcon icon;
    for (const int size : applicationIconSizes) {
        icon.addFile(QStringLiteral(":/vindle/icons/org.vindle.Vindle-%1.png").arg(size),
                     QSize(size, size));
    }
    return icon;
}

QPixmap statusPixmap(StatusIcon kind, qreal devicePixelRatio) {
    const QSize size(iconSize, iconSize);
    switch (kind) {
        case StatusIcon::Information:
            return QApplication::style()
                ->standardIcon(QStyle::SP_MessageBoxInformation)
                .pixmap(size, devicePixelRatio);
        case StatusIcon::Error:
            return QApplication::style()
                ->standardIcon(QStyle::SP_MessageBoxCritical)
                .pixmap(size, devicePixelRatio);
        case StatusIcon::Application:
            break;
    }
    return applicationIcon().pixmap(size, devicePixelRatio);
}

MainWindow::MainWindow(Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      dialogs_(dialogs),
      scale_(fitWindowScale(QApplication::font())) {
    installAccessibleFactory();
    setWindowTitle(mainWindowTitle());
    setWindowIcon(applicationIcon());
    setFixedSize(scaledSize(clientSize, scale_.factor));
    // Read once: the list keeps this colour even if the system colours change later.
    buttonFaceColour_ = palette().color(QPalette::Button);
    createControls();
    createShortcuts();
    describeControls();
    setAcceptDrops(true);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(centredPosition(screen->geometry(), scaledFrameSize(scale_.factor)));
    }
}

MainWindow::~MainWindow() {
    releaseHeldImage();
}

QPushButton* MainWindow::addButton(const char* name, const char* text, QRect geometry,
                                   bool enabled) {
    auto* button = new CommandButton(QLatin1String(text), this);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(scaledRect(geometry, scale_.factor));
    button->setFont(scale_.font);
    // Enter and Return click the focused button, as in a dialog.
    button->setAutoDefault(true);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setEnabled(enabled);
    button->installEventFilter(this);
    return button;
}

QLabel* MainWindow::addLabel(const char* name, const QString& text, QRect geometry, bool enabled) {
    auto* label = new BoxLabel(this);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(scaledRect(geometry, scale_.factor));
    label->setFont(scale_.font);
    label->setEnabled(enabled);
    label->setText(text);
    return label;
}

QGroupBox* MainWindow::addGroup(const char* name, const char* title, QRect geometry, bool enabled) {
    // A frame with a title, drawn behind the controls created after it; never focused.
    auto* group = new QGroupBox(QLatin1String(title), this);
    group->setObjectName(QLatin1String(name));
    group->setGeometry(scaledRect(geometry, scale_.factor));
    group->setFont(scale_.font);
    group->setFocusPolicy(Qt::NoFocus);
    group->setEnabled(enabled);
    return group;
}

void MainWindow::createControls() {
    openButton_ = addButton("openButton", openText, openGeometry, true);
    setRememberedButton(openButton_);
    closeButton_ = addButton("closeButton", closeText, closeGeometry, false);
    saveReportButton_ = addButton("saveReportButton", saveReportText, saveReportGeometry, false);
    quitButton_ = addButton("quitButton", quitText, quitGeometry, true);
    infoGroup_ = addGroup("infoGroup", infoGroupTitle, infoGroupGeometry, true);
    infoText_ = addLabel("infoText", aboutText(), infoTextGeometry, true);
    // A static text breaks a line too long for its box at a word rather than cutting it off.
    infoText_->setWordWrap(true);
    // Ctrl+C copies the box's text wherever the focus is, but in the list, which copies its row.
    auto* copy = new QAction(QStringLiteral("Copy"), infoText_);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WindowShortcut);
    connect(copy, &QAction::triggered, this,
            [this] { QGuiApplication::clipboard()->setText(infoText_->text()); });
    infoText_->addAction(copy);
    infoText_->setContextMenuPolicy(Qt::ActionsContextMenu);

    statusIcon_ = new QLabel(this);
    statusIcon_->setObjectName(QStringLiteral("statusIcon"));
    statusIcon_->setTextFormat(Qt::PlainText);
    statusIcon_->setGeometry(scaledRect(statusIconGeometry, scale_.factor));
    // The picture keeps its size; a larger layout gives it room around it.
    statusIcon_->setAlignment(Qt::AlignCenter);
    setStatusIcon(StatusIcon::Information);

    modulesLabel_ =
        addLabel("modulesLabel", windowText(modulesLabelText), modulesLabelGeometry, false);

    moduleList_ = new ModuleList(this);
    moduleList_->setObjectName(QStringLiteral("moduleList"));
    moduleList_->setGeometry(scaledRect(moduleListGeometry, scale_.factor));
    moduleList_->setFont(scale_.font);
    // Rows stay in the order of the module table: that order is the order in the ROM.
    moduleList_->setSortingEnabled(false);
    moduleList_->setSelectionMode(QAbstractItemView::SingleSelection);
    moduleList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    moduleList_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    moduleList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    moduleList_->setFocusPolicy(Qt::StrongFocus);
    moduleList_->installEventFilter(this);
    QScrollBar* scrollBar = moduleList_->verticalScrollBar();
    scrollBar->setEnabled(false);
    connect(scrollBar, &QScrollBar::rangeChanged, scrollBar,
            [scrollBar](int minimum, int maximum) { scrollBar->setEnabled(maximum > minimum); });
    QPalette listPalette = moduleList_->palette();
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        listPalette.setColor(group, QPalette::Base, buttonFaceColour_);
    }
    moduleList_->setPalette(listPalette);
    moduleList_->setEnabled(false);
    connect(moduleList_, &QListWidget::itemSelectionChanged, this, &MainWindow::showModuleDetails);

    moduleGroup_ = addGroup("moduleGroup", moduleGroupTitle, moduleGroupGeometry, false);
    moduleDetails_ =
        addLabel("moduleDetails", windowText(idleModuleDetails), moduleDetailsGeometry, false);
    moduleDetails_->setWordWrap(true);
    extractButton_ = addButton("extractButton", extractText, extractGeometry, false);
    modulesLabel_->setBuddy(moduleList_);

    connect(openButton_, &QPushButton::clicked, this, [this] { guarded([this] { openImage(); }); });
    connect(saveReportButton_, &QPushButton::clicked, this,
            [this] { guarded([this] { saveReport(); }); });
    connect(closeButton_, &QPushButton::clicked, this,
            [this] { guarded([this] { showIdleState(); }); });
    connect(quitButton_, &QPushButton::clicked, this, &MainWindow::quit);
    connect(extractButton_, &QPushButton::clicked, this,
            [this] { guarded([this] { extractModule(); }); });
}

void MainWindow::createShortcuts() {
    // The desktop's usual keys for the four commands; each does what its button does, and only
    // while that button is enabled. The button's tooltip names its key.
    const struct {
        QKeyCombination keys;
        QPushButton* button;
    } shortcuts[] = {
        {Qt::CTRL | Qt::Key_O, openButton_},
        {Qt::CTRL | Qt::Key_S, saveReportButton_},
        {Qt::CTRL | Qt::Key_W, closeButton_},
        {Qt::CTRL | Qt::Key_Q, quitButton_},
    };
    for (const auto& shortcut : shortcuts) {
        auto* keys = new QShortcut(QKeySequence(shortcut.keys), this);
        keys->setContext(Qt::WindowShortcut);
        QPushButton* button = shortcut.button;
        connect(keys, &QShortcut::activated, button, [button] {
            if (button->isEnabled()) {
                button->click();
            }
        });
        button->setProperty(shortcutProperty, keys->key().toString(QKeySequence::NativeText));
    }
    // The keyboard's ways to a context menu open the information box's, wherever the focus is.
    for (const QKeyCombination keys :
         {QKeyCombination(Qt::SHIFT | Qt::Key_F10), QKeyCombination(Qt::Key_Menu)}) {
        auto* menuKey = new QShortcut(QKeySequence(keys), this);
        menuKey->setContext(Qt::WindowShortcut);
        connect(menuKey, &QShortcut::activated, this, &MainWindow::showInformationMenu);
    }
}

void MainWindow::showInformationMenu() {
    auto* menu = new QMenu(infoText_);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addActions(infoText_->actions());
    menu->popup(infoText_->mapToGlobal(QPoint(0, 0)));
}

void MainWindow::describeControls() {
    const struct {
        QWidget* control;
        const char* name;
        const char* description;
    } descriptions[] = {
        {openButton_, "Open...", "Choose a Kickstart image file to check"},
        {closeButton_, "Close", "Close the image and clear the window"},
        {saveReportButton_, "Save report...",
         "Write the summary and the list of resident modules to a text file"},
        {quitButton_, "Quit", "End Vindle"},
        {infoGroup_, "Informations", "The summary of the image, or why it was refused"},
        {infoText_, "Informations", ""},
        {statusIcon_, "", ""},
        {modulesLabel_, "Resident modules", ""},
        {moduleList_, "Resident modules",
         "The resident modules of the image in the order of the ROM; choose one to see its "
         "details"},
        {moduleGroup_, "Selected module", "The details of the module chosen in the list"},
        {moduleDetails_, "Selected module", ""},
        {extractButton_, "Extract...", "Write the bytes of the chosen module to a file"},
    };
    for (const auto& entry : descriptions) {
        if (entry.name[0] != '\0') {
            entry.control->setAccessibleName(QLatin1String(entry.name));
        }
        if (entry.description[0] == '\0') {
            continue;
        }
        QString description = QLatin1String(entry.description);
        // A button's description and tooltip say what it does and name its key.
        if (qobject_cast<QPushButton*>(entry.control) != nullptr) {
            const QString keys = entry.control->property(shortcutProperty).toString();
            if (!keys.isEmpty()) {
                description += QStringLiteral(" (%1)").arg(keys);
            }
            entry.control->setToolTip(plainToolTip(description));
        }
        entry.control->setAccessibleDescription(description);
    }
    // The texts of the boxes are also their descriptions, kept up to date as they change.
    for (QLabel* box : {infoText_, modulesLabel_, moduleDetails_}) {
        box->setAccessibleDescription(box->text());
    }
}

template <class Command>
void MainWindow::guarded(Command&& command) {
    try {
        command();
    } catch (const std::bad_alloc&) {
        showOutOfMemory();
    }
}

void MainWindow::showOutOfMemory() {
    // Out of memory while Idle ends like an analysis that could not allocate its image; while an
    // image is held its summary stays on show, and a message box says what went wrong.
    try {
        if (!held_) {
            showFailure(outOfMemoryShown());
        } else {
            dialogs_.showError(this, mainWindowTitle(), QLatin1String(outOfMemoryText));
        }
    } catch (const std::bad_alloc&) {
        std::fputs("vindle: out of memory\n", stderr);
    }
}

QString MainWindow::statusWord() const {
    return statusWord_;
}

void MainWindow::setRememberedButton(QPushButton* button) {
    rememberedButton_ = button;
    for (QPushButton* each :
         {openButton_, closeButton_, saveReportButton_, quitButton_, extractButton_}) {
        if (each != nullptr) {
            each->setDefault(each == button);
        }
    }
}

void MainWindow::focusButton(QPushButton* button) {
    setRememberedButton(button);
    button->setFocus(Qt::OtherFocusReason);
}

bool MainWindow::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // Activated again (at start, after a dialog or a message box, or from another program): the
    // keyboard goes back to the button that last had it.
    if (event->type() == QEvent::WindowActivate && rememberedButton_ != nullptr &&
        rememberedButton_->isEnabled()) {
        focusButton(rememberedButton_);
    }
    return handled;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // In the list Ctrl+C copies the row that has the keyboard, as lists do.
    if (watched == moduleList_ && event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::FocusIn) {
        if (auto* button = qobject_cast<QPushButton*>(watched)) {
            setRememberedButton(button);
        } else if (watched == moduleList_ && rememberedButton_ != nullptr) {
            // A button that loses the keyboard drops its default look; the remembered button
            // keeps it while the list has the focus.
            setRememberedButton(rememberedButton_);
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool MainWindow::chooseFile(FileDialogMode mode) {
    const std::optional<QString> chosen =
        dialogs_.chooseFile(this, mode, pathText(pathBuffer_), held_ ? heldFile_ : std::nullopt);
    if (!chosen || chosen->isEmpty()) {
        return false;
    }
    pathBuffer_ = pathBytes(*chosen);
    return true;
}

void MainWindow::openImage() {
    if (held_ || !chooseFile(FileDialogMode::OpenImage)) {
        return;
    }
    analyse();
}

void MainWindow::analyse() {
    try {
        ImageAnalysis analysis = analyseImageFile(pathBuffer_);
        AnalysisOutcome& outcome = analysis.outcome;
        std::optional<ImageBytes>& refused = analysis.refusedBytes;
        if (!outcome.succeeded()) {
            const QString known = refused ? knownDumpText(knownDumps_, *refused) : QString();
            refused.reset();
            showFailure(windowText(outcome.shownFailureText()), known);
            return;
        }
        // Every check passed: the image is held from here on, and no drop can start another
        // analysis.
        held_ = std::move(outcome).value();
        heldFile_ = fileIdentity(pathBuffer_);
        setAcceptDrops(false);
        showLoadedState();
    } catch (const std::bad_alloc&) {
        // Half shown is not shown: back to Idle, with the memory text as the analysis's failure.
        showIdleState();
        showFailure(outOfMemoryShown());
    }
}

void MainWindow::setBoxText(QLabel* label, const QString& text) {
    const QString before = label->text();
    label->setText(text);
    label->setAccessibleDescription(text);
    // The layout holds every text the analysis gives in its box; one it cannot hold whole anyway
    // (an ID string of wide letters with no space to break at) is also in the tooltip, as it
    // stands.
    const bool whole = fitsWrapped(label->font(), measuredText(text), label->size());
    QString toolTip = whole ? QString() : plainToolTip(text);
    if (label == infoText_ && whole) {
        toolTip = informationToolTip(informationFile_, informationKnownDump_);
    }
    label->setToolTip(toolTip);
    // A screen reader hears the new text, though the focus stays where it was.
    if (before != text) {
        QAccessibleTextUpdateEvent changed(label, 0, before, text);
        if (announce) {
            announce(&changed);
        }
    }
}

void MainWindow::setKnownDumps(std::span<const KnownDump> rows) {
    knownDumps_ = DumpLookup({rows});
}

void MainWindow::setInformationFile(const std::string& path, const QString& knownDump) {
    informationFile_ = pathText(path);
    informationKnownDump_ = knownDump;
    const QString toolTip = informationToolTip(informationFile_, informationKnownDump_);
    infoGroup_->setToolTip(toolTip);
    statusIcon_->setToolTip(toolTip);
    if (fitsWrapped(infoText_->font(), measuredText(infoText_->text()), infoText_->size())) {
        infoText_->setToolTip(toolTip);
    }
}

void MainWindow::showFailure(const QString& text, const QString& knownDump) {
    setInformationFile(pathBuffer_, knownDump);
    setBoxText(infoText_, text);
    setStatusIcon(StatusIcon::Error);
}

void MainWindow::showLoadedState() {
    selectedModule_ = -1;
    setInformationFile(pathBuffer_, knownDumpText(knownDumps_, held_->image.bytes()));
    setBoxText(infoText_, windowText(held_->summaryProper()));
    setStatusIcon(held_->verdict == ChecksumVerdict::Bad ? StatusIcon::Error
                                                         : StatusIcon::Application);
    // Close is enabled before Open... goes, so the keyboard focus moves straight to it.
    closeButton_->setEnabled(true);
    openButton_->setEnabled(false);
    focusButton(closeButton_);
    saveReportButton_->setEnabled(true);
    modulesLabel_->setEnabled(true);
    setBoxText(modulesLabel_, firstLine(held_->modulesLine));
    for (const ResidentModule& module : held_->modules) {
        moduleList_->addItem(
            QString::fromLatin1(module.name.data(), static_cast<qsizetype>(module.name.size())));
    }
    moduleList_->setEnabled(true);
}

void MainWindow::showIdleState() {
    if (!held_) {
        return;
    }
    releaseHeldImage();
    setAcceptDrops(true);
    // Open... is enabled before Close goes, so the keyboard focus moves straight to it.
    openButton_->setEnabled(true);
    focusButton(openButton_);
    closeButton_->setEnabled(false);
    saveReportButton_->setEnabled(false);
    extractButton_->setEnabled(false);
    moduleList_->setEnabled(false);
    moduleList_->clear();
    modulesLabel_->setEnabled(false);
    setBoxText(modulesLabel_, windowText(modulesLabelText));
    moduleDetails_->setEnabled(false);
    setBoxText(moduleDetails_, windowText(idleModuleDetails));
    moduleGroup_->setEnabled(false);
    setInformationFile({});
    setBoxText(infoText_, aboutText());
    setStatusIcon(StatusIcon::Information);
}

void MainWindow::showModuleDetails() {
    // Emptying the list at Close also reports a change, with no row: nothing to show then.
    const QList<QListWidgetItem*> selected = moduleList_->selectedItems();
    if (!held_) {
        return;
    }
    if (selected.isEmpty()) {
        // A row once chosen stays chosen while the image is held: Extract... writes that module.
        if (selectedModule_ >= 0 && selectedModule_ < moduleList_->count()) {
            moduleList_->item(selectedModule_)->setSelected(true);
        }
        return;
    }
    const int row = moduleList_->row(selected.front());
    if (row < 0 || static_cast<std::size_t>(row) >= held_->modules.size()) {
        return;
    }
    selectedModule_ = row;
    moduleGroup_->setEnabled(true);
    moduleDetails_->setEnabled(true);
    setBoxText(moduleDetails_,
               moduleDetailsShown(held_->modules[static_cast<std::size_t>(row)], scale_.font));
    extractButton_->setEnabled(true);
}

void MainWindow::saveReport() {
    if (!held_ || !chooseFile(FileDialogMode::SaveReport)) {
        return;
    }
    if (const std::optional<WriteFailure> failure = writeReport(pathBuffer_, *held_)) {
        dialogs_.showError(this, windowText(failure->caption), windowText(failure->text));
    }
}

void MainWindow::extractModule() {
    if (!held_ || selectedModule_ < 0 ||
        static_cast<std::size_t>(selectedModule_) >= held_->modules.size()) {
        return;
    }
    if (!chooseFile(FileDialogMode::SaveModule)) {
        return;
    }
    const ResidentModule& module = held_->modules[static_cast<std::size_t>(selectedModule_)];
    if (const std::optional<WriteFailure> failure =
            writeModuleFile(pathBuffer_, held_->image.bytes(), module)) {
        dialogs_.showError(this, windowText(failure->caption), windowText(failure->text));
    }
}

void MainWindow::quit() {
    close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    releaseHeldImage();
    event->accept();
}

void MainWindow::releaseHeldImage() {
    if (held_) {
        releaseImage(held_);
    }
}

void MainWindow::setStatusIcon(StatusIcon kind) {
    statusIconKind_ = kind;
    statusIcon_->setPixmap(statusPixmap(kind, statusIcon_->devicePixelRatioF()));
    // A screen reader hears what the picture shows: the verdict after a success, else the kind.
    struct Meaning {
        const char* word;
        const char* description;
    };
    const Meaning meaning = [this, kind]() -> Meaning {
        if (kind == StatusIcon::Information) {
            return {"information", "No image is open"};
        }
        if (!held_) {
            return {"error", "The image was refused"};
        }
        switch (held_->verdict) {
            case ChecksumVerdict::Ok:
                return {"OK", "The ROM checksum is correct"};
            case ChecksumVerdict::None:
                return {"NONE", "This release has no valid ROM checksum"};
            case ChecksumVerdict::Bad:
                break;
        }
        return {"BAD", "The ROM checksum is wrong"};
    }();
    statusWord_ = QLatin1String(meaning.word);
    statusIcon_->setAccessibleName(QStringLiteral("Status: ") + statusWord_);
    statusIcon_->setAccessibleDescription(QLatin1String(meaning.description));
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!held_ && firstLocalFile(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (!held_ && firstLocalFile(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    // Drops are refused while an image is held, so an analysis never replaces it.
    const std::optional<QString> path = firstLocalFile(event->mimeData());
    if (held_ || !path) {
        return;
    }
    event->acceptProposedAction();
    pathBuffer_ = pathBytes(*path);
    if (!canOpenForRead(pathBuffer_)) {
        showFailure(windowText("\n" + cannotOpenObjectForReadText()));
        return;
    }
    analyse();
}

}  // namespace vindle
