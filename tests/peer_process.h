// Runs the peer programs that check what the library writes (python3, unzip) and captures
// their standard output.
#pragma once

#include <string>
#include <vector>

namespace WexoTest {

struct ProcessResult {
    int status = -1;  // the exit status, -1 when the program could not run
    std::string output;
};

// Runs argv[0] with the arguments, each passed as one word; standard error is kept apart.
ProcessResult RunProcess(const std::vector<std::string>& argv);
// Runs python3 on the script text with the arguments (sys.argv[1:]).
ProcessResult RunPython(const std::string& script, const std::vector<std::string>& args);

// Info-ZIP's `unzip -t` over an archive: its data and CRCs. Unicode handling is off (-UU):
// unzip 6.0 reads the local name of an entry made on MS-DOS as OEM text but the central name as
// UTF-8, and then warns that they differ; names are checked through Python's zipfile instead.
ProcessResult UnzipTest(const std::string& archive);

}  // namespace WexoTest
