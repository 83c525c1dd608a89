// SPDX-License-Identifier: MIT
#include "tests/support/program_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "tests/support/file_bytes.h"

namespace vindle::testing {

// Runs a program in a child process and collects its exit status and output, with named pipe
// helpers beside it. The child redirects its standard streams, enters the folder and executes the
// binary, while the parent feeds the input, waits and reads the results. Output goes to files and
// not to pipes, so a talkative program cannot block while the parent is still writing its input.
bool namedPipesExist() {
    return true;
}

bool makeNamedPipe(const std::filesystem::path& path) {
    return ::mkfifo(path.c_str(), 0644) == 0;
}

RunResult runProgram(const char* binary, const std::filesystem::path& folder,
                     const std::vector<std::string>& arguments, const RunSettings& settings) {
    const std::filesystem::path outPath = folder / ".stdout";
    const std::filesystem::path errPath = folder / ".stderr";
    int ends[2] = {-1, -1};
    if (settings.input && ::pipe(ends) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        const std::string out = settings.stdoutTo.empty() ? outPath.string() : settings.stdoutTo;
        const int in = settings.input ? ends[0] : ::open("/dev/null", O_RDONLY);
        const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The files are opened before the folder changes, so relative output paths start from the
        // caller's folder, but a relative binary path starts from the new one.
        if (in < 0 || outFd < 0 || errFd < 0 || ::chdir(folder.c_str()) != 0) ::_exit(127);
        if (in != STDIN_FILENO) {
            ::dup2(in, STDIN_FILENO);
            ::close(in);
        }
        // Were the child to keep this write end, its own standard input would never reach end of
        // file.
        if (settings.input) ::close(ends[1]);
        ::dup2(outFd, STDOUT_FILENO);
        ::dup2(errFd, STDERR_FILENO);
        // Runs after the redirections, so that it can replace them.
        if (settings.inChild) settings.inChild();
        std::vector<char*> argv{const_cast<char*>(binary)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(binary, argv.data());
        ::_exit(127);
    }
    if (settings.input) {
        ::close(ends[0]);
        // The program may stop reading early (a stream too long); what it did not take is dropped.
        ::signal(SIGPIPE, SIG_IGN);
        const std::string& input = *settings.input;
        for (std::size_t at = 0; at < input.size();) {
            const ssize_t wrote = ::write(ends[1], input.data() + at, input.size() - at);
            if (wrote <= 0) break;
            at += static_cast<std::size_t>(wrote);
        }
        ::close(ends[1]);
    }
    int wait = 0;
    ::waitpid(child, &wait, 0);
    RunResult result;
    // An exit code of 3 gives 3; death by a signal gives -1.
    result.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    if (settings.stdoutTo.empty()) result.out = readFile(outPath);
    result.err = readFile(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return result;
}

}  // namespace vindle::testing
