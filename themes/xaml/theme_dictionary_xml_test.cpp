// The dictionaries read back through the library's own XML layer: a namespace-aware tree whose
// root, styles, setters and brushes are in the two namespaces a XAML reader expects.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "themes/xaml/theme_texts.h"
#include "xml/tree/node.h"
#include "xml/tree/xml_file.h"

namespace Framework::Theme {
namespace {

// An element without a prefix falls in this default namespace; of the names tested, only Key is
// looked up under x.
const XmlNS::Namespace kPresentation{"",
                                     "http://schemas.microsoft.com/winfx/2006/xaml/presentation"};
const XmlNS::Namespace kXaml{"x", "http://schemas.microsoft.com/winfx/2006/xaml"};

TEST(ThemeDictionaryXml, EveryTextLoadsAsAResourceDictionary) {
    for (size_t s = 0; s < kBuiltInSchemeCount; ++s) {
        SCOPED_TRACE(SchemeName(BuiltInScheme(s)));
        const WexoPlatform::WexoStringW& text = BuiltInThemeXaml(BuiltInScheme(s));
        std::string narrow;
        for (int32_t i = 0; i < text.GetLength(); ++i) narrow += static_cast<char>(text[i]);
        Wexo::XmlFile file(narrow.c_str());
        ASSERT_FALSE(file.document.Error()) << file.document.ErrorDesc();
        // TinyXML keeps names as written, prefix and all; this tree resolves them to namespaces,
        // which the checks below rely on.
        const auto root = XmlNS::Node::FromTiXmlElement(file.document.RootElement(), nullptr);
        ASSERT_NE(root, nullptr);
        EXPECT_TRUE(root->HasName({&kPresentation, "ResourceDictionary"}));
        // 350 styles and 40 brushes, all directly under the root.
        ASSERT_EQ(root->children.size(), 390u);

        std::set<std::string> keys;
        size_t styles = 0, brushes = 0, setters = 0;
        for (const XmlNS::Node* entry : root->children) {
            const char* key = entry->GetAttribute({&kXaml, "Key"});
            // The key goes into a std::string next, which must not be built from a null pointer.
            ASSERT_NE(key, nullptr) << entry->localName.GetString();
            keys.insert(key);
            if (entry->HasName({&kPresentation, "Style"})) {
                ++styles;
                for (const XmlNS::Node* setter : entry->children) {
                    EXPECT_TRUE(setter->HasName({&kPresentation, "Setter"})) << key;
                    // Property is the only attribute, so a setter's value is not given as a Value
                    // attribute. Exactly one attribute also makes begin() valid in the next check.
                    ASSERT_EQ(setter->attributes.size(), 1u) << key;
                    EXPECT_EQ(setter->attributes.begin()->first.local, "Property") << key;
                    ++setters;
                }
            } else {
                EXPECT_TRUE(entry->HasName({&kPresentation, "SolidColorBrush"})) << key;
                ++brushes;
            }
        }
        EXPECT_EQ(styles, 350u);
        EXPECT_EQ(brushes, 40u);
        // The same total as 121 Fill, 91 Stroke, 36 StrokeThickness and 115 Foreground setters.
        EXPECT_EQ(setters, 363u);
        EXPECT_EQ(keys.size(), 390u);
    }
}

}  // namespace
}  // namespace Framework::Theme
