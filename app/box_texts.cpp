// SPDX-License-Identifier: MIT
#include "app/box_texts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QRect>
#include <QStyle>
#include <QStyleOptionButton>

#include "analysis/catalogue.h"
#include "analysis/header_checks.h"
#include "app/main_window.h"
#include "app/window_layout.h"
#include "base/failure_texts.h"
#include "base/image_file.h"
#include "modules/module_details.h"
#include "modules/resident_modules.h"
#include "report/summary.h"

namespace vindle {

namespace {

// The widest verdict: the longest word, and a stored checksum of wide digits.
constexpr const char* widestVerdict = "NONE (DDDDDDDD";
constexpr std::uint32_t wideChecksum = 0xDDDDDDDD;
// Six digits, so that the %06X of the offset texts is filled exactly and prints DDDDDD.
constexpr unsigned wideOffset = 0xDDDDDD;

// Texts from the core end their lines in CR LF; a label breaks its lines at LF.
QString shown(std::string_view text) {
    // The length is passed because a view need not end in a NUL.
    QString result = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return result;
}

// The modules line is cut off by its length, which relies on it being the tail of summaryText. It
// has a label of its own, so measuredTexts measures it separately against that label's box.
QString summarySample(bool isExtended, std::uint32_t size, const CatalogueEntry& entry) {
    const Summary summary = composeSummary(isExtended, size, entry, widestVerdict, 0);
    return measuredText(
        shown(std::string_view(summary.summaryText)
                  .substr(0, summary.summaryText.size() - summary.modulesLine.size())));
}

// The names of the control characters, as their symbols show them.
constexpr const char* controlNames[] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                        "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                        "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                        "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
constexpr char32_t controlSymbols = 0x2400;
// DEL stands outside the run of symbols that follow the codes: 0x1B gives 0x2400 + 0x1B = 0x241B,
// but 0x7F would give 0x247F, which is not its symbol.
constexpr char32_t deleteSymbol = 0x2421;

// The size the text needs, which may exceed the box. The box's height is replaced by 0x10000 so
// that the box sets no limit on the height, and its width matters only when wrap asks for line
// breaks; without that flag the text breaks at its own line feeds alone.
QSize measure(const QFont& font, const QString& text, QSize box, int wrap) {
    const QFontMetrics metrics(font);
    return metrics
        .boundingRect(QRect(0, 0, box.width(), 0x10000), Qt::AlignLeft | Qt::AlignTop | wrap, text)
        .size();
}

}  // namespace

QStringList informationBoxSamples() {
    QStringList samples;
    for (const CatalogueEntry& row : kickstartCatalogue()) {
        samples << summarySample(false, imageSize512K, row)
                << summarySample(true, imageSize1M, row);
    }
    samples << summarySample(true, imageSize1M, catalogueEntry(unknownRomIndex));
    // Rows with variant rules leave cells empty in the catalogue; the variants fill them.
    for (const CatalogueEntry& entry : variantEntries()) {
        samples << summarySample(false, imageSize512K, entry);
    }

    // The texts that end an analysis, with the widest values they can carry.
    for (const FailureText& failure : informationBoxFailureTexts(wideChecksum, wideOffset)) {
        samples << shown(failure.start == TextStart::SecondLine ? "\n" + failure.text
                                                                : failure.text);
    }
    return samples;
}

// Replaces each byte that can't be seen by something that can, asking drawn which characters the
// font has. A carriage return (0x0D) becomes the symbol 0x240D, or <CR> if the font lacks it; 0xE9
// stays as it is if drawn and becomes <E9> if not. One byte can turn into five characters, as in
// <NUL>, so the result may be much longer than the ID string.
QString visibleIdString(std::string_view idString, const std::function<bool(char32_t)>& drawn) {
    QString visible;
    for (const char byte : idString) {
        // Where char is signed, 0x9B would be negative without this cast: it would pass the test
        // for a control character and index controlNames below its start.
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x20 || value == 0x7F) {
            const char32_t symbol = value == 0x7F ? deleteSymbol : controlSymbols + value;
            if (drawn(symbol)) {
                // The symbols all lie below 0x10000, so one UTF-16 unit holds each and the cast
                // loses nothing.
                visible += QChar(static_cast<char16_t>(symbol));
            } else {
                visible += QStringLiteral("<%1>").arg(
                    QLatin1String(value == 0x7F ? "DEL" : controlNames[value]));
            }
        } else if ((value >= 0x80 && value < 0xA0) || !drawn(value)) {
            // C1 bytes have no symbols of their own: an escape byte of a terminal (0x9B) or a
            // line end (0x85) shows as its value.
            visible += QStringLiteral("<%1>").arg(value, 2, 16, QLatin1Char('0')).toUpper();
        } else {
            // A Latin-1 byte has the same value as its Unicode character, so no conversion table
            // is needed.
            visible += QChar(value);
        }
    }
    return visible;
}

QString visibleIdString(std::string_view idString, const QFont& font) {
    const QFontMetrics metrics(font);
    return visibleIdString(
        idString, [&metrics](char32_t character) { return metrics.inFontUcs4(character); });
}

// The ID string is treated apart from the rest, because shown would turn a CR LF inside it into a
// real line break and leave other control bytes raw. The text is cut in three: the label, the ID
// string and what follows it. When the details don't begin with the label and this very ID string,
// the whole text goes through shown instead.
QString moduleDetailsShown(const ResidentModule& module, const QFont& font) {
    constexpr std::string_view versionLabel = " Version: ";
    // Has to stay alive to the end of the function, as text and the pieces cut from it are only
    // views of it.
    const std::string details = composeModuleDetails(module);
    const std::string_view text = details;
    if (!text.starts_with(versionLabel) ||
        text.substr(versionLabel.size(), module.idString.size()) != module.idString) {
        return shown(text);
    }
    return shown(versionLabel) + visibleIdString(module.idString.view(), font) +
           shown(text.substr(versionLabel.size() + module.idString.size()));
}

// Expects text that has been through shown, with LF line ends. A final line break holds nothing to
// read, so one is left out of the measurement; further ones before it stay and count.
QString measuredText(const QString& shown) {
    return shown.endsWith(QLatin1Char('\n')) ? shown.chopped(1) : shown;
}

// Needs the font because the shown form of control bytes depends on it: a symbol where the font
// has one, a wider name in angle brackets where it doesn't.
QStringList moduleDetailsSamples(const QFont& font) {
    ResidentModule widest;
    widest.address = 0xDDDDDD;
    widest.type = 8;  // "Resource", the longest type name
    widest.priority = -128;
    // As long as an ID string may be (69 characters).
    widest.idString = "battclock.resource 40.1 (12.5.93) made for the A4000T and 1200 models";
    // A raw copy of up to 55 bytes, taken unchecked from two patched releases, line break and
    // control bytes included.
    ResidentModule raw = widest;
    // The literal is split after the first byte because a hex escape takes in every hex digit that
    // follows: joined up, the 0 and the 9B before it would be read as one number.
    raw.idString =
        "\x9B"
        "0;33mGUARDIAN PATCHED MODULE 1.2 (28.12.88)\r\nWWWW MMM";
    return {moduleDetailsShown(widest, font), moduleDetailsShown(raw, font)};
}

// Whether the text fits with no line breaks but its own; a text exactly as large as the box
// passes.
bool fitsOnLines(const QFont& font, const QString& text, QSize box) {
    const QSize needed = measure(font, text, box, 0);
    return needed.width() <= box.width() && needed.height() <= box.height();
}

// The width is still tested, since wrapping breaks only between words and a single long word can
// stick out of the box.
bool fitsWrapped(const QFont& font, const QString& text, QSize box) {
    const QSize needed = measure(font, text, box, Qt::TextWordWrap);
    return needed.width() <= box.width() && needed.height() <= box.height();
}

// Only the box grows with the factor. The needed size was measured once, in the font the window
// will use, and is compared with the box as scaledRect gives it, rounding included.
bool fitsAt(const TextFit& fit, qreal factor) {
    const QSize room = scaledRect(fit.box, factor).size();
    return fit.needed.width() <= room.width() && fit.needed.height() <= room.height();
}

// Pairs each text with the size it needs in this font and its box at factor 1; fitWindowScale
// derives the factor from these pairs. A text left out here has no say in the window's size.
QList<TextFit> measuredTexts(const QFont& font) {
    QList<TextFit> fits;
    const auto onLines = [&fits, &font](const QString& what, const QString& text, QRect box) {
        fits.push_back({what, text, measure(font, text, box.size(), 0), box});
    };
    for (const QString& text : informationBoxSamples()) {
        onLines(QStringLiteral("information"), text, infoTextGeometry);
    }
    onLines(QStringLiteral("about"), aboutText(), infoTextGeometry);
    for (const QString& text : moduleDetailsSamples(font)) {
        onLines(QStringLiteral("details"), text, moduleDetailsGeometry);
    }
    // The modules label shows one line, with the largest count a module table can hold.
    const std::string modulesLine = composeModulesLine(maxModulesExtended);
    // Cuts the line at its CR; if there is none, find gives npos and the whole line is measured.
    onLines(QStringLiteral("modules label"),
            shown(std::string_view(modulesLine).substr(0, modulesLine.find('\r'))),
            modulesLabelGeometry);

    // A button needs its text and the frame the style draws around it.
    const QFontMetrics metrics(font);
    const struct {
        const char* text;
        QRect geometry;
    } buttons[] = {{openText, openGeometry},
                   {closeText, closeGeometry},
                   {saveReportText, saveReportGeometry},
                   {quitText, quitGeometry},
                   {extractText, extractGeometry}};
    for (const auto& button : buttons) {
        // No widget stands behind this option, so the text, metrics and size that a real button
        // would supply are filled in by hand.
        QStyleOptionButton option;
        option.text = QLatin1String(button.text);
        option.fontMetrics = metrics;
        // Some styles add room around an auto-default button, so leaving this out could make the
        // needed size too small.
        option.features = QStyleOptionButton::AutoDefaultButton;
        // With this flag the ampersand that marks a shortcut letter is not counted as a drawn
        // character.
        const QSize text = metrics.size(Qt::TextShowMnemonic, option.text);
        option.rect = QRect(QPoint(), text);
        const QSize needed =
            QApplication::style()->sizeFromContents(QStyle::CT_PushButton, &option, text);
        fits.push_back({QStringLiteral("button"), option.text, needed, button.geometry});
    }
    // A group's title stands in the room above the first control inside it.
    const struct {
        const char* title;
        QRect group;
        QRect content;
    } groups[] = {{infoGroupTitle, infoGroupGeometry, infoTextGeometry},
                  {moduleGroupTitle, moduleGroupGeometry, moduleDetailsGeometry}};
    for (const auto& group : groups) {
        // The box runs from the group's top to just above its content: a group at 10 with content
        // at 30 leaves the title a height of 20.
        onLines(QStringLiteral("group title"), QLatin1String(group.title),
                QRect(group.group.topLeft(),
                      QSize(group.group.width(), group.content.top() - group.group.top())));
    }
    return fits;
}

QFont windowFont(const QFont& desktopFont) {
    constexpr qreal smallestPoints = 8.0;
    QFont font = desktopFont;
    // pointSizeF is -1 for a font set in pixels; QFontInfo then gives the points of the font
    // really used.
    const qreal points = font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF();
    if (points < smallestPoints) {
        font.setPointSizeF(smallestPoints);
    }
    return font;
}

// Fixes the font first and then finds the smallest factor, in hundredths and never below 1, at
// which every measured text fits its scaled box. The text with the largest need is recorded as
// tightest.
WindowScale fitWindowScale(const QFont& desktopFont) {
    WindowScale scale;
    scale.font = windowFont(desktopFont);
    const QList<TextFit> fits = measuredTexts(scale.font);
    // The least factor each text needs, before the rounding of the scaled boxes; the layout needs
    // the largest of them.
    qreal least = 1.0;
    // Starts at 0 and not at 1, so that a tightest text is recorded even when all of them fit
    // unscaled.
    qreal tightest = 0.0;
    for (const TextFit& fit : fits) {
        // A text of 220 by 30 in a box of 200 by 40 needs the larger of 1.1 and 0.75, so 1.1.
        const qreal need = std::max(qreal(fit.needed.width()) / fit.box.width(),
                                    qreal(fit.needed.height()) / fit.box.height());
        least = std::max(least, need);
        if (need > tightest) {
            tightest = need;
            scale.tightest = fit;
        }
    }
    constexpr int steps = 100;
    // Rounded down, since the rounding of the boxes may already let the lower step pass: a need of
    // 1.234 starts at 123, and the loop goes on to 124 only if 1.23 fails. Counting in whole
    // hundredths keeps rounding errors from adding up.
    int factor = std::max(steps, static_cast<int>(std::floor(least * steps)));
    const auto allFit = [&fits](qreal at) {
        return std::all_of(fits.begin(), fits.end(),
                           [at](const TextFit& fit) { return fitsAt(fit, at); });
    };
    // Ends only because the boxes grow with the factor while the needs stay fixed; a box without
    // width or height would never fit its text.
    while (!allFit(qreal(factor) / steps)) {
        ++factor;
    }
    scale.factor = qreal(factor) / steps;
    return scale;
}

}  // namespace vindle
