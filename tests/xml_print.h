// Tests compare trees as text: a node printed on one line, without indent or line breaks.
#pragma once

#include <tinyxml.h>

#include <string>

namespace XmlTest {

inline std::string Print(const TiXmlNode& node) {
    TiXmlPrinter printer;
    printer.SetIndent("");
    printer.SetLineBreak("");
    node.Accept(&printer);
    return printer.CStr();
}

}  // namespace XmlTest
