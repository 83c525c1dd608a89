// SPDX-License-Identifier: MIT
#pragma once

// What the Windows implementations share: the UTF-8 paths of the programs as the UTF-16 the
// system takes, and the system's error codes as the errno values the programs explain.
#include <windows.h>

#include <string>
#include <string_view>

namespace vindle::platform {

std::wstring wideText(std::string_view text);
std::string utf8Text(std::wstring_view text);

// Sets errno from the last error of a failed call, and returns false for the caller to pass on.
bool failedWithLastError();
int errnoOf(DWORD error);

}  // namespace vindle::platform
