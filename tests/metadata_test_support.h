// Helpers of the metadata tests: packets as compact text, containers read from text, and a
// wall clock one hour east of UTC.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "foundation/core/time.h"
#include "tests/xml_print.h"
#include "tests/xmllint.h"
#include "xml/metadata/container.h"
#include "xml/tree/xml_file.h"

namespace MetadataTest {

// The container's packet without the declaration; xmllint must find it well-formed.
inline std::string Packet(const Metadata::Container& container) {
    auto file = XmlNS::Document::ToXmlFile(container.document);
    const std::string text = XmlTest::Print(file->document);
    const WexoTest::XmllintResult lint = WexoTest::RunXmllint(text);
    EXPECT_TRUE(lint.status == 0 && lint.output.empty()) << text << "\n" << lint.output;
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>";
    return text.rfind(declaration, 0) == 0 ? text.substr(declaration.size()) : text;
}

inline Metadata::Container Read(const std::string& text) {
    Wexo::XmlFile file(text.c_str());
    EXPECT_FALSE(file.document.Error()) << text;
    return Metadata::Container(Metadata::Container::ReadXmpDocument(file.document));
}

// A packet around the given description content and description attributes.
inline std::string Wrap(const std::string& attributes, const std::string& content) {
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
           "rdf:about=\"\"" +
           attributes + ">" + content + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

class FixedClock final : public WexoUtils::IWallClock {
public:
    WexoUtils::Time Now() override { return WexoUtils::Time::FromTicks(0); }
    int64_t GetLocalOffset(WexoUtils::Time, bool) override { return WexoUtils::kTicksPerHour; }
};

// Installs the clock for the scope.
class ScopedClock {
public:
    ScopedClock() : previous_(WexoUtils::SetWallClock(&clock_)) {}
    ~ScopedClock() { WexoUtils::SetWallClock(previous_); }

private:
    FixedClock clock_;
    WexoUtils::IWallClock* previous_;
};

}  // namespace MetadataTest
