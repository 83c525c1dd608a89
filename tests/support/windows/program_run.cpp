// SPDX-License-Identifier: MIT
// The Windows runner: the program started with CreateProcessW, its arguments quoted as
// CommandLineToArgvW reads them back (the programs take them so), its standard output and error
// sent to files and its standard input a pipe or NUL. RunSettings::inChild has no child to run in
// here; a run that asks for it fails (status -1), and the tests that need it are not run on
// Windows.
#include "tests/support/program_run.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

#include "tests/support/file_bytes.h"

namespace vindle::testing {

namespace {

std::wstring wideText(const std::string& text) {
    if (text.empty()) return {};
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(),
                                             static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                          length);
    return wide;
}

// One argument as CommandLineToArgvW gives it back: quoted when it holds a space, a tab, a line
// end or a quote; the backslashes before a quote (or before the closing quote) doubled.
void appendArgument(std::wstring& line, const std::wstring& argument) {
    if (!line.empty()) line += L' ';
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

HANDLE createForChild(const std::wstring& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return ::CreateFileW(path.c_str(), access,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherited,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

bool namedPipesExist() {
    return false;
}

bool makeNamedPipe(const std::filesystem::path&) {
    return false;
}

RunResult runProgram(const char* binary, const std::filesystem::path& folder,
                     const std::vector<std::string>& arguments, const RunSettings& settings) {
    if (settings.inChild) return {};
    // Each run's files take names of their own. An ended child's handles may still be open for a
    // moment after it is signalled, and a file deleted while a handle is open stays "delete
    // pending" until the last one closes: the next run could not create one of the same name.
    static std::atomic<unsigned> runs{0};
    const std::wstring run = std::to_wstring(::GetCurrentProcessId()) + L"-" +
                             std::to_wstring(runs.fetch_add(1));
    const std::filesystem::path outPath = folder / (L".stdout-" + run);
    const std::filesystem::path errPath = folder / (L".stderr-" + run);
    const std::wstring outName =
        settings.stdoutTo.empty() ? outPath.wstring() : wideText(settings.stdoutTo);
    HANDLE out = createForChild(outName, GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE err = createForChild(errPath.wstring(), GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE in = INVALID_HANDLE_VALUE;
    HANDLE feed = INVALID_HANDLE_VALUE;
    if (settings.input) {
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        if (::CreatePipe(&in, &feed, &inherited, 0)) {
            ::SetHandleInformation(feed, HANDLE_FLAG_INHERIT, 0);
        } else {
            in = feed = INVALID_HANDLE_VALUE;
        }
    } else {
        in = createForChild(L"NUL", GENERIC_READ, OPEN_EXISTING);
    }

    std::wstring line;
    const std::wstring program = wideText(binary);
    appendArgument(line, program);
    for (const std::string& argument : arguments)
        appendArgument(line, wideText(argument));

    RunResult result;
    PROCESS_INFORMATION process{};
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = in;
    start.hStdOutput = out;
    start.hStdError = err;
    const std::wstring where = folder.wstring();
    const bool started = in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE &&
                         err != INVALID_HANDLE_VALUE &&
                         ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                                          nullptr, where.c_str(), &start, &process);
    const DWORD startError = started ? 0 : ::GetLastError();
    for (HANDLE handle : {in, out, err})
        if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    if (feed != INVALID_HANDLE_VALUE) {
        // The program may stop reading early (a stream too long); what it did not take is
        // dropped once the write fails.
        const std::string& input = *settings.input;
        for (std::size_t at = 0; started && at < input.size();) {
            DWORD wrote = 0;
            const DWORD size = static_cast<DWORD>(std::min<std::size_t>(input.size() - at, 1 << 20));
            if (!::WriteFile(feed, input.data() + at, size, &wrote, nullptr) || wrote == 0) break;
            at += wrote;
        }
        ::CloseHandle(feed);
    }
    if (started) {
        ::WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        // An exception (an NTSTATUS of its own) is no exit, as a signal is none on POSIX systems.
        if (::GetExitCodeProcess(process.hProcess, &code) && code < 0xC0000000u) {
            result.status = static_cast<int>(code);
        }
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    } else {
        result.status = 127;
    }
    if (settings.stdoutTo.empty()) result.out = readFile(outPath);
    result.err = readFile(errPath);
    // Said where a failed test shows it: which of the files or the start failed, and why.
    if (!started) {
        result.err += "runProgram: " + std::string(in == INVALID_HANDLE_VALUE    ? "standard input"
                                                   : out == INVALID_HANDLE_VALUE ? "standard output"
                                                   : err == INVALID_HANDLE_VALUE ? "standard error"
                                                                                 : "the program") +
                      " could not be set up (system error " + std::to_string(startError) + ")\n";
    }
    std::error_code error;
    std::filesystem::remove(outPath, error);
    std::filesystem::remove(errPath, error);
    return result;
}

}  // namespace vindle::testing
