// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string_view>

#include <QFont>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace vindle {

struct ResidentModule;

// The widest texts each of the two text boxes must show whole, as the window shows them (lines
// broken at LF, a summary without the line feed that ends its last line). The information box
// holds a summary (every catalogue row and the variants its rules name, in the standard and the
// custom form, and the custom form of an unknown release) or a failure text; the module details
// box holds the details of one module, whose ID string may be as long as the tag scanner allows,
// or a raw copy with a line break and control bytes of its own, drawn as font shows them.
QStringList informationBoxSamples();
QStringList moduleDetailsSamples(const QFont& font);

// An ID string as the details box shows it at font: a control byte (C0, DEL) as its symbol where
// the font draws it (U+2400 to U+241F, U+2421), else as its name (<CR>, <LF>, <DEL>); a C1 byte,
// or any character the font does not draw, as its value (<9B>). So a raw copy keeps its line
// break and its escape bytes in sight without breaking the version line.
QString visibleIdString(std::string_view idString, const std::function<bool(char32_t)>& drawn);
QString visibleIdString(std::string_view idString, const QFont& font);

// The details of module as the details box shows them at font: the four lines of the details
// text, the ID string as visibleIdString draws it.
QString moduleDetailsShown(const ResidentModule& module, const QFont& font);

// A box's text as it is measured: the line feed that ends a summary's last line starts no line
// of its own that anyone sees.
QString measuredText(const QString& shown);

// Whether text, at font, fits a box of the given size: every line on one line of the box for a
// box that must not wrap, or wrapped at word boundaries within its height otherwise.
bool fitsOnLines(const QFont& font, const QString& text, QSize box);
bool fitsWrapped(const QFont& font, const QString& text, QSize box);

// One text the window must show whole: what it is, the room it takes at a font, and the room the
// layout gives it at factor 1 (scaled with the layout).
struct TextFit {
    QString what;
    QString text;
    QSize needed;
    QRect box;
};

// Whether fit's text has room in its box with the layout scaled by factor.
bool fitsAt(const TextFit& fit, qreal factor);

// Every text that decides the size of the layout, measured at font: the information box's
// samples and the about text, the longest module details, the buttons' texts with their frames,
// the modules label at its widest count, and the group titles above their contents.
QList<TextFit> measuredTexts(const QFont& font);

// The window's font and scale. The desktop's font at its own size (never below 8 pt), and the
// smallest factor, at least 1, by which the whole fixed layout is scaled so that every text of
// measuredTexts fits whole: as dialog units do, the layout follows the font. Factor 1 is the
// layout as drawn; factors are taken in hundredths.
struct WindowScale {
    QFont font;
    qreal factor = 1.0;
    TextFit tightest;  // the text that needs the most room against its box
};

QFont windowFont(const QFont& desktopFont);
WindowScale fitWindowScale(const QFont& desktopFont);

}  // namespace vindle
