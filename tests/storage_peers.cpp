#include "tests/storage_peers.h"

#include <sys/wait.h>

#include <cstdio>
#include <stdexcept>

namespace WexoTest {

namespace {

// Paths come from mkdtemp and stream names from the tests: single quotes keep them literal.
std::string Quote(const std::string& text) { return "'" + text + "'"; }

std::string Run(const std::string& command, const char* what) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error(std::string("cannot run ") + what);
    std::string output;
    char buffer[65536];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    const int status = pclose(pipe);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(std::string(what) + " failed");
    return output;
}

}  // namespace

void GsfCreateOle(const std::filesystem::path& out,
                  const std::vector<std::filesystem::path>& files) {
    std::string command = "gsf createole " + Quote(out.string());
    for (const auto& file : files) command += " " + Quote(file.string());
    Run(command + " >/dev/null 2>&1", "gsf createole");
}

std::string OlefileStream(const std::filesystem::path& file, const std::string& stream) {
    // The Debian interpreter, which has python3-olefile, whatever python3 comes first on PATH.
    const std::string script =
        "import sys, olefile; o = olefile.OleFileIO(sys.argv[1]); "
        "sys.stdout.buffer.write(o.openstream(sys.argv[2]).read())";
    return Run("/usr/bin/python3 -c " + Quote(script) + " " + Quote(file.string()) + " " +
                   Quote(stream) + " 2>/dev/null",
               "olefile");
}

}  // namespace WexoTest
