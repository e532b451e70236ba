// The user-interface strings read from the string file, its override file and the string map,
// answered by key and string part.
#pragma once

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "themes/resources/resource_id.h"

namespace Framework::Internal {

// Folders of the string file and its "override" folder, and of the string map; empty (the
// current folder) unless the host sets them before the resources service is built.
WEXO_EXPORT WexoPlatform::WexoStringW& StringsFolder();
WEXO_EXPORT WexoPlatform::WexoStringW& StringMapFolder();

// Thrown when a string file or map cannot be used; never leaves the collection's constructor.
class StringResourceLoadException : public std::exception {};

// The escapes of a stored text turned into what they stand for: "\/\/" to "//", backslash and
// n, r or t to a line feed, carriage return or tab (not after a backslash), then each pair of
// backslashes to one.
WEXO_EXPORT std::wstring NormalizeStringText(const std::wstring& text);

class WEXO_EXPORT StringResourceCollection final
    : public IResourceCollection<WexoPlatform::WexoStringW> {
public:
    using Pair = std::pair<WexoPlatform::WexoStringW, WexoPlatform::WexoStringW>;
    using List = std::vector<Pair>;

    // Reads the three files; a file that is missing or cannot be used leaves its lists empty.
    StringResourceCollection();
    ~StringResourceCollection() override;

    // The text of the main-list key that the map's section of the kind gives the key. The lists
    // are searched in their stored order, which must be ascending by key.
    std::optional<WexoPlatform::WexoStringW> Get(const WexoPlatform::WexoStringW& key,
                                                 std::uint32_t kind) override;

private:
    struct Lists {
        List main;
        List sections[4];  // by StringPart
    };
    Lists lists_;
};

}  // namespace Framework::Internal
