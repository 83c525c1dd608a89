// SPDX-License-Identifier: MIT
#include "base/platform/console.h"

// windows.h first: shellapi.h builds on it.
#include "base/platform/windows/system_text.h"

#include <shellapi.h>

namespace vindle::platform {

ProgramArguments::ProgramArguments(int argc, char** argv) : count_(argc), values_(argv) {
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) return;
    for (int k = 0; k < count; ++k)
        texts_.push_back(utf8Text(wide[k]));
    ::LocalFree(wide);
    for (std::string& text : texts_)
        pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
    count_ = count;
    values_ = pointers_.data();
}

// The standard streams carry bytes as they are (no CR added) through the programs' own
// binary-mode setting; here only the console's reading of them.
void showUtf8OnConsole() {
    ::SetConsoleOutputCP(CP_UTF8);
}

}  // namespace vindle::platform
