#include "tests/xmllint.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "tests/temp_dir.h"

namespace WexoTest {

XmllintResult RunXmllint(const std::string& text) {
    TempDir dir;
    const auto file = dir.Write("input.xml", text);
    // The folder comes from mkdtemp: no character in it means anything to the shell.
    const std::string command = "xmllint --noout --nonet '" + file.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run xmllint");
    XmllintResult result{0, {}};
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace WexoTest
