// Runs the system's xmllint over a text, so tests can have a real parser judge what was written.
#pragma once

#include <string>

namespace WexoTest {

struct XmllintResult {
    int status;          // the exit status; 0 for a well-formed text
    std::string output;  // what xmllint printed (standard error included)
};

// `xmllint --noout` over the text, written to a private temporary file.
XmllintResult RunXmllint(const std::string& text);

}  // namespace WexoTest
