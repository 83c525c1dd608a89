// SPDX-License-Identifier: MIT
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace vindle {

// The window's fixed layout at factor 1: the client area and its twelve controls, in creation
// (and Tab) order. The frame the layout was drawn for is 455 x 480 with a thin border and a
// caption; its client area, which holds every control (they end at x 439, y 443), is 449 x 451.
inline constexpr QSize frameSize{455, 480};
inline constexpr QSize clientSize{449, 451};

inline constexpr QRect openGeometry{10, 10, 90, 25};
inline constexpr QRect closeGeometry{10, 40, 90, 25};
inline constexpr QRect saveReportGeometry{10, 70, 90, 25};
inline constexpr QRect quitGeometry{10, 100, 90, 25};
inline constexpr QRect infoGroupGeometry{116, 22, 323, 85};
inline constexpr QRect infoTextGeometry{126, 42, 272, 55};
inline constexpr QRect statusIconGeometry{399, 52, 32, 32};
inline constexpr QRect modulesLabelGeometry{10, 140, 120, 17};
inline constexpr QRect moduleListGeometry{10, 158, 429, 180};
inline constexpr QRect moduleGroupGeometry{10, 338, 429, 105};
inline constexpr QRect moduleDetailsGeometry{20, 358, 410, 52};
inline constexpr QRect extractGeometry{180, 410, 90, 25};

// The fixed texts of the buttons and the group boxes.
inline constexpr const char* openText = "Open...";
inline constexpr const char* closeText = "Close";
inline constexpr const char* saveReportText = "Save report...";
inline constexpr const char* quitText = "Quit";
inline constexpr const char* extractText = "Extract...";
inline constexpr const char* infoGroupTitle = " Informations ";
inline constexpr const char* moduleGroupTitle = " Selected module ";

// A rectangle of the layout scaled by factor, as dialog units scale a dialog: each edge is
// scaled and rounded, so controls that touch or line up at factor 1 still do, and factor 1 gives
// the rectangle unchanged.
QRect scaledRect(QRect rect, qreal factor);
QSize scaledSize(QSize size, qreal factor);

// The outer size of the window at factor: the client area scaled, the border and caption as the
// layout assumed them (the desktop draws those at its own size).
QSize scaledFrameSize(qreal factor);

// Where a frame of the given size goes on a screen with the given geometry (in the desktop's
// coordinates; the primary screen need not start at 0,0): centred, with the divisions truncating
// toward zero, so a screen narrower than the frame gives a position a little left of or above it.
QPoint centredPosition(QRect screen, QSize frame = frameSize);

}  // namespace vindle
