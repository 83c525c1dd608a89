// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QSize>
#include <QStringList>

namespace vindle {

// The widest texts each of the two text boxes must show whole, as the window shows them (lines
// broken at LF). The information box holds a summary (every catalogue row and the variants its
// rules name, in the standard and the custom form) or a failure text; the module details box holds
// the details of one module, whose ID string may be as long as the tag scanner allows, or a raw
// copy with a line break of its own.
QStringList informationBoxSamples();
QStringList moduleDetailsSamples();

struct ResidentModule;

// The details of module as the details box shows them: the four lines of the details text, with
// the control bytes of a raw ID string (a CR LF among them) drawn as visible symbols in the version
// line rather than breaking it, so the box keeps its four lines.
QString moduleDetailsShown(const ResidentModule& module);

// Whether text, at font, fits a box of the given size: every line on one line of the box for a
// box that must not wrap, or wrapped at word boundaries within its height otherwise.
bool fitsOnLines(const QFont& font, const QString& text, QSize box);
bool fitsWrapped(const QFont& font, const QString& text, QSize box);

}  // namespace vindle
