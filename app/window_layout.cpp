// SPDX-License-Identifier: MIT
#include "app/window_layout.h"

#include <cmath>

namespace vindle {

namespace {

// Fits the fixed layout to a scale factor and centres the frame on a screen; scaling goes through
// one helper that rounds halves away from zero.
int scaled(int value, qreal factor) {
    return static_cast<int>(std::lround(value * factor));
}

}  // namespace

QRect scaledRect(QRect rect, qreal factor) {
    const int left = scaled(rect.left(), factor);
    const int top = scaled(rect.top(), factor);
    // Width comes from two rounded edges: at 1.25, left 10 and width 90 give 13 and 125, so 112,
    // where 90 alone would round to 113.
    return {left, top, scaled(rect.left() + rect.width(), factor) - left,
            scaled(rect.top() + rect.height(), factor) - top};
}

QSize scaledSize(QSize size, qreal factor) {
    return {scaled(size.width(), factor), scaled(size.height(), factor)};
}

QSize scaledFrameSize(qreal factor) {
    return scaledSize(clientSize, factor) + (frameSize - clientSize);
}

QPoint centredPosition(QRect screen, QSize frame) {
    return {screen.x() + (screen.width() - frame.width()) / 2,
            screen.y() + (screen.height() - frame.height()) / 2};
}

}  // namespace vindle
