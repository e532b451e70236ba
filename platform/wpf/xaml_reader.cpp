/*
 * Turns resource XAML into live objects in two stages. XamlReader::Load checks the text, converts
 * it to UTF-8 and has TinyXML build a tree; a Reader then walks that tree recursively, choosing a
 * method by element name and building dictionaries, styles, setters and brushes. Names are
 * resolved through a stack of namespace bindings, so an element's Scope must be open before its
 * name or attributes are read. Nothing unknown is skipped: it ends in Fail, which throws with the
 * position of the node at fault.
 */
#include "platform/wpf/xaml_reader.h"

#include <tinyxml.h>

#include <charconv>
#include <optional>
#include <vector>

#include "platform/clr/managed_string.h"
#include "platform/markup_depth.h"
#include "platform/win/utf8.h"
#include "platform/wpf/brush.h"
#include "platform/wpf/resource_dictionary.h"
#include "platform/wpf/shape.h"
#include "platform/wpf/style.h"
#include "platform/wpf/text_block.h"

namespace Platform::Wpf {

// The position is kept in fields beside the message, so a caller need not parse it out of the
// text.
XamlParseException::XamlParseException(std::u16string message, int lineNumber, int linePosition)
    : Exception(std::move(message), Clr::COR_E_SYSTEM),
      lineNumber_(lineNumber),
      linePosition_(linePosition) {}

namespace {

constexpr std::string_view kPresentation =
    "http://schemas.microsoft.com/winfx/2006/xaml/presentation";
// This name is a leading part of the one above, so namespaces must be compared whole and not by
// prefix.
constexpr std::string_view kXaml = "http://schemas.microsoft.com/winfx/2006/xaml";

// The presentation types a {x:Type} may name.
const struct {
    std::string_view name;
    const Clr::Type& (*type)();
} kTargetTypes[] = {
    {"Shape", &Shape::ClassType},
    {"TextBlock", &TextBlock::ClassType},
};

std::u16string Managed(std::string_view utf8) { return Clr::ToManaged(Win32::Utf8ToWide(utf8)); }

std::u16string Number(int n) {
    const std::string digits = std::to_string(n);
    // Copying char by char is enough because digits and the minus sign are ASCII.
    return std::u16string(digits.begin(), digits.end());
}

[[noreturn]] void Fail(std::u16string message, int line, int column) {
    message += u" Line number '" + Number(line) + u"' and line position '" + Number(column) + u"'.";
    throw XamlParseException(std::move(message), line, column);
}

[[noreturn]] void Fail(const TiXmlBase& at, std::u16string message) {
    Fail(std::move(message), at.Row(), at.Column());
}

std::string_view Trim(std::string_view text) {
    // Just the four XML blanks count. The result is a view into the caller's text and must not
    // outlive it.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// A name split at its first colon (prefix) or point (owner of a property element).
std::pair<std::string_view, std::string_view> Split(std::string_view name, char at) {
    const size_t colon = name.find(at);
    // Without the separator the whole text is the second part: "x:Key" gives "x" and "Key", while
    // "Key" gives an empty prefix and "Key". Only the first separator splits, so "a:b:c" gives "a"
    // and "b:c".
    if (colon == std::string_view::npos) return {{}, name};
    return {name.substr(0, colon), name.substr(colon + 1)};
}

std::optional<Color> ParseColor(std::string_view text) {
    text = Trim(text);
    // The form is fixed at '#' and eight hex digits, so "#fff" and colour names are refused here.
    // Eight digits always fit in 32 bits.
    if (text.size() != 9 || text[0] != '#') return std::nullopt;
    uint32_t argb = 0;
    const auto [end, error] = std::from_chars(text.data() + 1, text.data() + 9, argb, 16);
    // from_chars stops quietly at the first character it cannot read. For "#ff00000g" it stops at
    // the 'g', and only the comparison with the end catches that.
    if (error != std::errc() || end != text.data() + 9) return std::nullopt;
    return Color(argb);
}

std::optional<double> ParseDouble(std::string_view text) {
    text = Trim(text);
    double value = 0;
    // from_chars ignores the locale, so the decimal separator is a point on every machine. It also
    // reads "inf" and "nan"; whether such a number suits a property is left to IsValidValue.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "20" passes, while "1px" stops at the 'p' and gives no
    // value.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Holds the namespace bindings while one document is walked. The methods call each other along the
// nesting of the elements, so recursion is as deep as the markup, which Load limits beforehand.
class Reader {
public:
    Clr::Ref<Clr::Object> Document(const TiXmlDocument& document) {
        const TiXmlElement* root = nullptr;
        // The loop runs to the end even after the root is found, so that a second root or stray
        // content behind it is refused. A document type lands in the default branch.
        for (const TiXmlNode* node = document.FirstChild(); node; node = node->NextSibling()) {
            switch (node->Type()) {
                case TiXmlNode::TINYXML_DECLARATION:
                case TiXmlNode::TINYXML_COMMENT:
                    break;
                case TiXmlNode::TINYXML_ELEMENT:
                    if (root) Fail(*node, u"The document has more than one root element.");
                    root = node->ToElement();
                    break;
                default:
                    Fail(*node, u"The document holds content that is not XAML.");
            }
        }
        if (!root) Fail(document, u"The document has no root element.");
        // A null key says that the root is no dictionary entry, so an x:Key on it fails.
        return Object(*root, nullptr);
    }

private:
    // The element's namespace declarations, in scope until the object goes.
    class Scope {
    public:
        Scope(Reader& reader, const TiXmlElement& element)
            : reader_(reader), size_(reader.bindings_.size()) {
            for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next()) {
                const std::string_view name = a->Name();
                if (name == "xmlns")
                    reader.bindings_.emplace_back("", a->ValueStr());
                else if (name.starts_with("xmlns:"))
                    reader.bindings_.emplace_back(name.substr(6), a->ValueStr());
            }
        }
        ~Scope() { reader_.bindings_.resize(size_); }

    private:
        Reader& reader_;
        size_t size_;
    };

    std::string_view Namespace(const TiXmlBase& at, std::string_view prefix) const {
        // Searching from the back finds the innermost declaration first, which lets an inner
        // element redefine a prefix.
        for (auto b = bindings_.rbegin(); b != bindings_.rend(); ++b)
            if (b->first == prefix) return b->second;
        // Having no default namespace is no error here. The empty name equals neither known
        // namespace, so the caller reports the element or type as unknown.
        if (prefix.empty()) return {};
        Fail(at, u"The prefix '" + Managed(prefix) + u"' is not declared.");
    }

    // The local name of an element of the presentation namespace.
    std::string_view PresentationName(const TiXmlElement& element) const {
        // The prefix is looked up and then dropped, so callers compare local names only and
        // "p:Style" and "Style" are treated alike.
        const auto [prefix, local] = Split(element.ValueStr(), ':');
        if (Namespace(element, prefix) != kPresentation)
            Fail(element, u"The type '" + Managed(element.ValueStr()) + u"' is not known.");
        return local;
    }

    // Attributes still to be claimed. A reader method calls Take for each name it understands and
    // then Done; calling Done earlier would reject attributes that are valid.
    struct Attributes {
        std::optional<std::u16string> key;
        std::vector<const TiXmlAttribute*> plain;

        const TiXmlAttribute* Take(std::string_view name) {
            for (auto a = plain.begin(); a != plain.end(); ++a) {
                if ((*a)->Name() != name) continue;
                const TiXmlAttribute* found = *a;
                // Erasing what was found is what makes Done work: whatever remains is unknown. The
                // attribute itself belongs to the TinyXML tree, so the pointer stays usable.
                plain.erase(a);
                return found;
            }
            return nullptr;
        }
        // Fails for what no Take asked for.
        void Done(const TiXmlElement& element) const {
            if (!plain.empty())
                Fail(*plain.front(), u"The member '" + Managed(plain.front()->Name()) +
                                         u"' is not known on '" + Managed(element.ValueStr()) +
                                         u"'.");
        }
    };

    Attributes ReadAttributes(const TiXmlElement& element) const {
        Attributes out;
        for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next()) {
            const std::string_view name = a->Name();
            // Declarations were handled by Scope and are not members of the object.
            if (name == "xmlns" || name.starts_with("xmlns:")) continue;
            const auto [prefix, local] = Split(name, ':');
            // An attribute without a prefix belongs to its element and does not take the default
            // namespace, so no lookup is made for it.
            if (prefix.empty()) {
                out.plain.push_back(a);
            } else if (Namespace(*a, prefix) == kXaml && local == "Key") {
                out.key = Managed(a->ValueStr());
            } else {
                Fail(*a, u"The member '" + Managed(name) + u"' is not known.");
            }
        }
        return out;
    }

    // The element children; fails for text and for what is not XML content.
    static std::vector<const TiXmlElement*> Children(const TiXmlElement& element) {
        std::vector<const TiXmlElement*> children;
        for (const TiXmlNode* node = element.FirstChild(); node; node = node->NextSibling()) {
            // TinyXML drops text that is entirely blank, so indentation between elements never
            // reaches the text failure below.
            if (node->Type() == TiXmlNode::TINYXML_COMMENT) continue;
            if (node->Type() != TiXmlNode::TINYXML_ELEMENT)
                Fail(*node, u"'" + Managed(element.ValueStr()) + u"' cannot hold text.");
            children.push_back(node->ToElement());
        }
        return children;
    }

    // An object element; `key` receives its x:Key inside a dictionary and is null elsewhere.
    Clr::Ref<Clr::Object> Object(const TiXmlElement& element, std::u16string* key) {
        // The scope comes first because an element may declare the very prefix that its own name
        // uses.
        const Scope scope(*this, element);
        const std::string_view name = PresentationName(element);
        Attributes attributes = ReadAttributes(element);
        // The pointer decides both ways: with it a key is required, without it a key is refused.
        // The key is checked before the element's type, so an entry with neither fault hidden
        // reports the missing key first.
        if (key) {
            if (!attributes.key) Fail(element, u"Each dictionary entry must have a key.");
            *key = std::move(*attributes.key);
        } else if (attributes.key) {
            Fail(element, u"x:Key is allowed only on entries of a dictionary.");
        }
        if (name == "ResourceDictionary") return Dictionary(element, attributes);
        if (name == "Style") return StyleObject(element, attributes);
        if (name == "SolidColorBrush") return Brush(element, attributes);
        // Setter and Setter.Value are not listed above, so they fail here when they stand outside
        // a style. Property elements such as "ResourceDictionary.MergedDictionaries" end here too.
        Fail(element, u"The type '" + Managed(element.ValueStr()) + u"' is not known.");
    }

    Clr::Ref<Clr::Object> Dictionary(const TiXmlElement& element, Attributes& attributes) {
        // A dictionary takes no plain attributes, so any that is present fails.
        attributes.Done(element);
        auto dictionary = Clr::New<ResourceDictionary>();
        for (const TiXmlElement* child : Children(element)) {
            std::u16string key;
            // Object either fills `key` or throws, so the key is known when the duplicate test
            // runs. The value may itself be a dictionary, with its own separate set of keys.
            Clr::Ref<Clr::Object> value = Object(*child, &key);
            if (dictionary->Contains(key))
                Fail(*child, u"Item has already been added. Key in dictionary: '" + key + u"'.");
            dictionary->SetItem(key, Clr::Value(std::move(value)));
        }
        return dictionary;
    }

    Clr::Ref<Clr::Object> Brush(const TiXmlElement& element, Attributes& attributes) {
        // Without a Color attribute the brush keeps the default colour, which is fully
        // transparent.
        Color color;
        if (const TiXmlAttribute* a = attributes.Take("Color")) {
            const std::optional<Color> parsed = ParseColor(a->ValueStr());
            if (!parsed) Fail(*a, u"'" + Managed(a->ValueStr()) + u"' is not a colour.");
            color = *parsed;
        }
        attributes.Done(element);
        // Children is not used here because it would accept elements, and a brush may contain
        // nothing but comments.
        for (const TiXmlNode* node = element.FirstChild(); node; node = node->NextSibling())
            if (node->Type() != TiXmlNode::TINYXML_COMMENT)
                Fail(*node, u"'SolidColorBrush' cannot hold content.");
        return Clr::New<SolidColorBrush>(color);
    }

    // "{x:Type Name}".
    const Clr::Type& TargetType(const TiXmlAttribute& attribute) const {
        std::string_view text = Trim(attribute.ValueStr());
        // The length is tested first, since front and back need text that is not empty.
        if (text.size() < 2 || text.front() != '{' || text.back() != '}')
            Fail(attribute, u"TargetType must be given as {x:Type TypeName}.");
        text = Trim(text.substr(1, text.size() - 2));
        // For "{l:Type p:Shape}" the inner text is "l:Type p:Shape" and the blank is at 6. The
        // part before it splits into "l" and "Type", the part behind it into "p" and "Shape".
        const size_t blank = text.find_first_of(" \t\r\n");
        const auto [extensionPrefix, extension] = Split(text.substr(0, blank), ':');
        // A missing blank must be refused before the substr below, which would throw
        // std::out_of_range for npos.
        if (blank == std::string_view::npos || extension != "Type" ||
            Namespace(attribute, extensionPrefix) != kXaml)
            Fail(attribute, u"TargetType must be given as {x:Type TypeName}.");
        const std::string_view typeName = Trim(text.substr(blank));
        const auto [prefix, local] = Split(typeName, ':');
        // A type name without a prefix uses the default namespace, as elements do. A name in the
        // XAML-language namespace fails even if its local part is in the table.
        if (Namespace(attribute, prefix) == kPresentation)
            for (const auto& known : kTargetTypes)
                if (known.name == local) return known.type();
        Fail(attribute, u"The type '" + Managed(typeName) + u"' is not known.");
    }

    Clr::Ref<Clr::Object> StyleObject(const TiXmlElement& element, Attributes& attributes) {
        const TiXmlAttribute* target = attributes.Take("TargetType");
        if (!target) Fail(element, u"A style must name its TargetType.");
        auto style = Clr::New<Style>(TargetType(*target));
        attributes.Done(element);
        for (const TiXmlElement* child : Children(element)) {
            // The setter's scope is opened here and not in SetterObject, which relies on it when
            // it reads the attributes.
            const Scope scope(*this, *child);
            if (PresentationName(*child) != "Setter")
                Fail(*child, u"A style can hold only setters.");
            // Setters are added in document order.
            style->AddSetter(SetterObject(*child, style->TargetType()));
        }
        return style;
    }

    Clr::Ref<Setter> SetterObject(const TiXmlElement& element, const Clr::Type& target) {
        Attributes attributes = ReadAttributes(element);
        if (attributes.key) Fail(element, u"x:Key is allowed only on entries of a dictionary.");
        const TiXmlAttribute* name = attributes.Take("Property");
        if (!name) Fail(element, u"A setter must name its Property.");
        attributes.Done(element);
        // Properties are found by convention: "Fill" looks for a public static field
        // "FillProperty". FlattenHierarchy brings in the static fields of base types, so inherited
        // properties resolve as well.
        const Clr::FieldInfo* field =
            target.GetField(Managed(Trim(name->ValueStr())) + u"Property",
                            Clr::BindingFlags::Public | Clr::BindingFlags::Static |
                                Clr::BindingFlags::FlattenHierarchy);
        // A static field needs no instance, hence the null. A missing field and a failed cast both
        // leave `property` null and share one error.
        auto property =
            field ? Clr::RefCast<DependencyProperty>(field->GetValue(nullptr).ToObject()) : nullptr;
        if (!property)
            Fail(*name, u"Cannot resolve the property '" + Managed(name->ValueStr()) +
                            u"' on the style's TargetType '" + target.Name() + u"'.");

        const std::vector<const TiXmlElement*> children = Children(element);
        if (children.size() != 1) Fail(element, u"A setter must hold one Setter.Value.");
        const TiXmlElement& holder = *children.front();
        // Setter.Value may carry declarations of its own, which must be open while its name and
        // its value are read.
        const Scope scope(*this, holder);
        if (PresentationName(holder) != "Setter.Value")
            Fail(holder, u"A setter must hold one Setter.Value.");
        ReadAttributes(holder).Done(holder);
        Clr::Value value = SetterValue(holder, *property);
        // The check runs before the moves below because the message still needs the property. It
        // is also what refuses a brush given for a number, as SetterValue passes any object
        // element on.
        if (!property->IsValidValue(value))
            Fail(holder, u"The value is not valid for property '" + property->Name() + u"'.");
        return Clr::New<Setter>(std::move(property), std::move(value));
    }

    // One object element, or text that the property's type reads.
    Clr::Value SetterValue(const TiXmlElement& holder, const DependencyProperty& property) {
        const TiXmlElement* object = nullptr;
        const TiXmlText* text = nullptr;
        for (const TiXmlNode* node = holder.FirstChild(); node; node = node->NextSibling()) {
            if (node->Type() == TiXmlNode::TINYXML_COMMENT) continue;
            // A second item of any kind fails, so text next to an element is refused just like two
            // elements.
            if (object || text) Fail(*node, u"Setter.Value must hold one value.");
            if (node->Type() == TiXmlNode::TINYXML_ELEMENT)
                object = node->ToElement();
            else if (node->Type() == TiXmlNode::TINYXML_TEXT)
                text = node->ToText();
            else
                Fail(*node, u"Setter.Value must hold one value.");
        }
        // The null key makes x:Key on a setter's value an error.
        if (object) return Clr::Value(Object(*object, nullptr));
        if (!text) Fail(holder, u"Setter.Value must hold one value.");
        // Types are compared by address. Only a property of type double reads text, so "20"
        // becomes 20.0 there, while text for a brush property falls through to the failure.
        if (&property.PropertyType() == &Clr::Types::Double())
            if (const std::optional<double> number = ParseDouble(text->ValueStr())) return *number;
        Fail(*text, u"'" + Managed(text->ValueStr()) + u"' is not a valid value for property '" +
                        property.Name() + u"'.");
    }

    // Prefix and namespace pairs, outermost first. Each Scope appends to the end and cuts its own
    // part off again.
    std::vector<std::pair<std::string, std::string>> bindings_;
};

}  // namespace

Clr::Ref<Clr::Object> XamlReader::Load(std::u16string_view xaml) {
    // The parser below takes a C string and would stop at the NUL, silently ignoring whatever
    // follows it.
    if (xaml.find(u'\0') != std::u16string_view::npos)
        throw XamlParseException(u"The text holds a NUL character.", 0, 0);
    const std::string utf8 = Win32::WideToUtf8(Clr::FromManaged(xaml));
    // The depth has to be checked on the raw text, because TinyXML itself recurses for each level
    // and could exhaust the stack while parsing. Exactly kMaxDepth levels are still accepted.
    if (MarkupNestsDeeperThan(utf8.c_str(), kMaxDepth))
        throw XamlParseException(
            u"The elements are nested deeper than " + Number(kMaxDepth) + u" levels.", 0, 0);
    TiXmlDocument document;
    // The encoding is stated because the text has just been converted; an encoding named in the
    // XML declaration must not override it.
    document.Parse(utf8.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error()) {
        // TinyXML's descriptions end with their own full stop.
        Fail(Managed(document.ErrorDesc()), document.ErrorRow(), document.ErrorCol());
    }
    // The tree must outlive the walk, since the Reader works with pointers and views into it.
    return Reader().Document(document);
}

}  // namespace Platform::Wpf
