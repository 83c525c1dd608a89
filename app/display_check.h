// SPDX-License-Identifier: MIT
#pragma once

namespace vindle {

// What the program says instead of opening its window when there is no display to open it on:
// the first line says why, the hint what to do instead.
inline constexpr const char* noDisplayText =
    "vindle: there is no display to open the Vindle window on (neither DISPLAY nor "
    "WAYLAND_DISPLAY is set).\n";
inline constexpr const char* displayFailedText =
    "vindle: the display could not be opened, so the Vindle window cannot be shown.\n";
inline constexpr const char* noDisplayHint =
    "Start it from a desktop session, or check Kickstart images on the command line with "
    "vindle-check (see vindle-check --help).\n";

// Whether a window can be expected to open: an X11 or Wayland display is named, or a platform
// was chosen explicitly (QT_QPA_PLATFORM, for example offscreen). Unset and empty are alike.
bool displayAvailable(const char* display, const char* waylandDisplay, const char* qpaPlatform);

}  // namespace vindle
