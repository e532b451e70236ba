// Test support: a temporary folder that the string files are read from while the object lives.
#pragma once

#include <string>

#include "tests/temp_dir.h"
#include "themes/resources/string_resource_collection.h"

namespace WexoTest {

class StringFilesFixture {
public:
    StringFilesFixture() {
        Framework::Internal::StringsFolder() = dir.path().wstring().c_str();
        Framework::Internal::StringMapFolder() = (dir.path() / "map").wstring().c_str();
    }
    ~StringFilesFixture() {
        Framework::Internal::StringsFolder().Empty();
        Framework::Internal::StringMapFolder().Empty();
    }
    StringFilesFixture(const StringFilesFixture&) = delete;
    StringFilesFixture& operator=(const StringFilesFixture&) = delete;

    // Each <string> entry given as the XML of its elements.
    void Strings(const std::string& entries) { dir.Write("strings.xml", Document(entries)); }
    void Overrides(const std::string& entries) {
        dir.Write("override/strings.xml", Document(entries));
    }
    void Map(const std::string& sections) { dir.Write("map/strings.map.xml", Document(sections)); }
    void Raw(const std::string& relative, const std::string& content) {
        dir.Write(relative, content);
    }

    TempDir dir;

private:
    static std::string Document(const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n" + body + "\n</root>\n";
    }
};

}  // namespace WexoTest
