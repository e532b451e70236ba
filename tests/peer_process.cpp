/*
 * Turns a word list into one shell command, runs it through a pipe and gathers its output and exit
 * status.
 */
#include "tests/peer_process.h"

#include <sys/wait.h>

#include <cstdio>

namespace WexoTest {

namespace {

std::string Quote(const std::string& word) {
    std::string quoted = "'";
    // A quote cannot stand inside single quotes, so the string is closed, an escaped quote added
    // and the string reopened: it's becomes 'it'\''s'.
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv) {
    std::string command;
    for (const std::string& word : argv) command += Quote(word) + " ";
    ProcessResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    const int status = pclose(pipe);
    // A command ended by a signal has no exit status and yields -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

ProcessResult RunPython(const std::string& script, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"python3", "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv);
}

ProcessResult UnzipTest(const std::string& archive) {
    return RunProcess({"unzip", "-tqUU", archive});
}

}  // namespace WexoTest
