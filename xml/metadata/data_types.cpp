/*
 * Turns typed metadata values into RDF text and back, for single values, lists, language
 * alternatives and one struct. A descriptor names a serializer factory; a property write checks
 * the value's type with Accepts, converts it and places the text through the Rdf helpers, and a
 * read finds the attribute or element and parses it. Lists and the struct hand their items or
 * fields to other serializers. The serializers keep no state; results live in the container's node
 * tree.
 */
#include "xml/metadata/data_types.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "foundation/strings/string_utils.h"
#include "foundation/text/conversions.h"
#include "platform/win/codepage.h"
#include "platform/win/rpc.h"
#include "xml/metadata/namespaces.h"

namespace ZipContainerSchema::OpenMetadataPropertyFields {

namespace {
const XmlNS::QName kFmtid{&::Metadata::Namespaces::Wexo, "fmtid"};
const XmlNS::QName kPropid{&::Metadata::Namespaces::Wexo, "propid"};
const XmlNS::QName kType{&::Metadata::Namespaces::Wexo, "type"};
const XmlNS::QName kArray{&::Metadata::Namespaces::Wexo, "array"};
const XmlNS::QName kValue{&::Metadata::Namespaces::Wexo, "value"};
}  // namespace

using namespace ::Metadata::DataType;
// Guid, Int, String and Bool are serializer classes here, not value types. The typeid and the
// factory of a descriptor name the same class and must change together.
const ::Metadata::Property::Def Fmtid{&kFmtid, &typeid(Guid), &Guid::Create};
const ::Metadata::Property::Def Propid{&kPropid, &typeid(Int), &Int::Create};
const ::Metadata::Property::Def Type{&kType, &typeid(String), &String::Create};
const ::Metadata::Property::Def Array{&kArray, &typeid(Bool), &Bool::Create};
const ::Metadata::Property::Def Value{&kValue, &typeid(String), &String::Create};

}  // namespace ZipContainerSchema::OpenMetadataPropertyFields

namespace Metadata {

namespace {

NString Utf8(const WString& text) { return WexoUtils::String::WideToMultiByte(text, CP_UTF8); }
WString Wide(const char* text) { return WexoUtils::String::Utf8ToWide(text); }

}  // namespace

bool ParseBoolString(const NString& text) {
    return text.GetLength() == 4 && text.CompareNoCase("true") == 0;
}

void SimpleTypeImpl::WriteText(Container& container, XmlNS::Node* element, const NString& text) {
    if (!element) return;
    element->SetText(text);
    container.MarkModified();
}

// False makes the caller return an empty value; a property that is present with an empty text
// gives true. An attribute hides an element of the same name.
bool SimpleTypeImpl::ReadText(XmlNS::Node* parent, const XmlNS::QName& name, NString& text) {
    if (!parent) return false;
    if (const char* attribute = parent->GetAttribute(name)) {
        text = attribute;
        return true;
    }
    const XmlNS::Node* element = parent->FindElement(name, false);
    // An element with children holds no simple value.
    if (!element || !element->children.empty()) return false;
    // GetSimpleValue also looks at attributes, so an element with rdf:resource="r" and no text
    // reads as "r". List items take another path: SimpleType::Read uses the element's text alone.
    text = Rdf::GetSimpleValue(element);
    return true;
}

const XmlNS::QName& OrderedContainerName() { return Names::Seq; }
const XmlNS::QName& UnorderedContainerName() { return Names::Bag; }

// Replaces the list instead of appending to it, because FindOrCreateProperty empties an existing
// container element. With no items the empty container remains and reads back as an empty list,
// not as an absent property.
void ArrayImpl::WriteItems(Container& container, XmlNS::Node* element,
                           const std::vector<WexoUtils::Any>& items,
                           const XmlNS::QName& containerName, const DataSerializer& item) {
    XmlNS::Node* list = Rdf::FindOrCreateProperty(container, element, containerName);
    if (!list) return;
    for (const WexoUtils::Any& value : items)
        item.Write(container, Rdf::AddProperty(container, list, Names::Li), value);
}

bool ArrayImpl::ReadItems(Container& container, XmlNS::Node* element,
                          std::vector<WexoUtils::Any>& items, const XmlNS::QName& containerName,
                          const DataSerializer& item) {
    if (!element) return false;
    XmlNS::Node* list = element->FindElement(containerName, false);
    if (!list) return false;
    for (XmlNS::Node* child : list->children) {
        if (!child->HasName(Names::Li)) continue;
        WexoUtils::Any value = item.Read(container, child);
        // The result can be shorter than the stored list: a custom property whose rdf:li is no
        // struct reads as empty and drops out, while a GUID that does not parse stays in as nil.
        if (!value.IsEmpty()) items.push_back(std::move(value));
    }
    return true;
}

namespace DataType {

bool Bool::Accepts(const WexoUtils::Any& value) const { return value.IsTypeCompatible<bool>(); }
// Every text gives a bool: "1" and "yes" read as false, just like a stored "false".
WexoUtils::Any Bool::FromString(NString text) const {
    return WexoUtils::Any(ParseBoolString(text));
}
NString Bool::ToString(const WexoUtils::Any& value) const {
    return WexoUtils::String::BoolToString(value.TryGet<bool>(false));
}

bool Int::Accepts(const WexoUtils::Any& value) const {
    return value.IsTypeCompatible<int>() || value.HasEnum() || value.IsTypeCompatible<double>();
}
WexoUtils::Any Int::FromString(NString text) const {
    return WexoUtils::Any(WexoUtils::String::IntFromCString(text));
}
NString Int::ToString(const WexoUtils::Any& value) const {
    int number = 0;
    if (value.HasEnum()) {
        number = value.GetHolder()->GetEnumAsInt();
    } else if (value.IsTypeCompatible<double>()) {
        // The fraction goes first, so -3.9 becomes -3. The limits are tested before the cast
        // because converting an out-of-range double to int is undefined; 3e9 becomes 2147483647.
        const double d = std::trunc(value.Get<double>());
        // NaN compares false with both limits and would reach the cast, so it needs its own test.
        if (std::isnan(d))
            number = 0;
        else if (d <= std::numeric_limits<int>::min())
            number = std::numeric_limits<int>::min();
        else if (d >= std::numeric_limits<int>::max())
            number = std::numeric_limits<int>::max();
        else
            number = static_cast<int>(d);
    } else {
        number = value.TryGet<int>(0);
    }
    // The longest int, -2147483648, takes 11 characters, so the buffer has room. to_chars writes
    // no terminator; the length comes from its end pointer.
    char text[16];
    const auto end = std::to_chars(text, text + sizeof text, number).ptr;
    return NString(text, static_cast<int32_t>(end - text));
}

bool Double::Accepts(const WexoUtils::Any& value) const {
    return value.IsTypeCompatible<double>() || value.IsTypeCompatible<int>();
}
WexoUtils::Any Double::FromString(NString text) const {
    return WexoUtils::Any(WexoUtils::String::DblFromString(Wide(text)));
}
NString Double::ToString(const WexoUtils::Any& value) const {
    const double number = value.IsTypeCompatible<int>() ? static_cast<double>(value.Get<int>())
                                                        : value.TryGet<double>(0.0);
    return WexoUtils::String::DblToString(number);
}

bool String::Accepts(const WexoUtils::Any& value) const {
    return value.IsTypeCompatible<WString>() || value.IsTypeCompatible<const wchar_t*>();
}
WexoUtils::Any String::FromString(NString text) const { return WexoUtils::Any(Wide(text)); }
NString String::ToString(const WexoUtils::Any& value) const {
    if (value.IsTypeCompatible<WString>()) return Utf8(value.Get<WString>());
    if (value.IsTypeCompatible<const wchar_t*>() && value.Get<const wchar_t*>())
        return Utf8(WString(value.Get<const wchar_t*>()));
    return NString();
}

bool Date::Accepts(const WexoUtils::Any& value) const {
    return value.IsTypeCompatible<WexoUtils::Time>();
}
WexoUtils::Any Date::FromString(NString text) const {
    const WString wide = WexoUtils::String::MultiByteToWide(text, -1, CP_ACP);
    SYSTEMTIME utc{};
    // Text that does not parse still gives a value, a default Time; only an absent property gives
    // an empty one.
    if (!WexoUtils::ParseIso8601DateTime(wide, utc)) return WexoUtils::Any(WexoUtils::Time());
    return WexoUtils::Any(WexoUtils::Time::FromSystemTime(utc, WexoUtils::TimeZone::UTC));
}
NString Date::ToString(const WexoUtils::Any& value) const {
    const int64_t ticks = value.TryGet<WexoUtils::Time>(WexoUtils::Time()).Ticks();
    const WexoUtils::Time time =
        WexoUtils::Time::FromTicks(ticks - ticks % WexoUtils::kTicksPerSecond);
    const SYSTEMTIME local = time.ToSystemTime(WexoUtils::TimeZone::Local);
    // The offset is asked for at the value's own time, not the present, since daylight saving can
    // differ between them. It is passed on in minutes, two hours as 120.
    const int offset = static_cast<int>(WexoUtils::GetWallClock().GetLocalOffset(time, false) /
                                        WexoUtils::kTicksPerMinute);
    const WString text =
        WexoUtils::FormatIso8601DateTime(local.wYear, local.wMonth, local.wDay, local.wHour,
                                         local.wMinute, local.wSecond, 0, offset);
    return WexoUtils::String::WideToMultiByte(text, CP_ACP);
}

bool Guid::Accepts(const WexoUtils::Any& value) const {
    return value.IsTypeCompatible<WexoUtils::Guid>() || value.IsTypeCompatible<GUID>();
}
namespace {

// Whether the text is a GUID in the form this library writes or reads plainly.
bool ParsesPlainly(const char* text, WexoUtils::Guid& guid) {
    return guid.TryParse(WexoUtils::String::MultiByteToWide(text, -1, CP_ACP).GetString());
}

// Other tools write identifiers as a GUID after a scheme of one or more words, each ending in
// ':' ("uuid:", "xmp.did:", "xmp.iid:", "tool:docid:kind:").
bool ParsesWithScheme(const char* text, WexoUtils::Guid& guid) {
    // Splits at the last colon, so "tool:docid:kind:" plus a GUID leaves just the GUID to parse.
    // The colon == text test must come before colon[-1], which would otherwise read ahead of the
    // text. "uuid::" is refused for its empty last word.
    const char* colon = std::strrchr(text, ':');
    if (!colon || colon == text || text[0] == ':' || colon[-1] == ':') return false;
    for (const char* p = text; p < colon; ++p) {
        // isalnum is undefined for negative values, hence the unsigned character. p[-1] is read
        // only at a colon, and the first character is known not to be one, so the access stays
        // inside the text.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!std::isalnum(c) && c != '.' && c != '-' && c != '_' && !(c == ':' && p[-1] != ':'))
            return false;
    }
    return ParsesPlainly(colon + 1, guid);
}

}  // namespace

WexoUtils::Any Guid::FromString(NString text) const {
    WexoUtils::Guid guid;
    if (!ParsesPlainly(text, guid)) ParsesWithScheme(text, guid);
    return WexoUtils::Any(guid);
}

void Guid::WriteChild(Container& container, XmlNS::Node* parent, const XmlNS::QName& name,
                      const WexoUtils::Any& value) const {
    if (!Accepts(value)) return;
    // A stored text in a form this library does not write (a GUID after a scheme, or no GUID at
    // all) stays when the value it reads as is written back: another tool's identifier survives
    // a read and a write instead of turning into the bare GUID or the nil GUID.
    NString stored;
    WexoUtils::Guid plain;
    // With "uuid:" plus a GUID stored, writing that GUID returns early and leaves the modified
    // flag alone; a different GUID replaces the whole text, scheme included. Converting the value
    // to text and back brings a platform GUID to the compared type. List items go through Write
    // and do not get this treatment.
    if (ReadText(parent, name, stored) && !ParsesPlainly(stored, plain) &&
        FromString(stored).Get<WexoUtils::Guid>() ==
            FromString(ToString(value)).Get<WexoUtils::Guid>())
        return;
    Rdf::SetSimpleValue(container, parent, name, ToString(value));
}
NString Guid::ToString(const WexoUtils::Any& value) const {
    const WexoUtils::Guid guid = value.IsTypeCompatible<GUID>()
                                     ? WexoUtils::Guid(value.Get<GUID>())
                                     : value.TryGet<WexoUtils::Guid>(WexoUtils::Guid());
    // The narrow text straight away: its characters are the same in every ANSI code page.
    char text[37];
    // 32 digits, 4 hyphens and the terminator fill the 37 characters exactly.
    UuidToText(guid, text);
    return NString(text);
}

namespace ComplexTypes {

bool OpenMetadataProperty::Accepts(const WexoUtils::Any& value) const {
    return value.IsTypeCompatible<ZipContainerSchema::OpenMetadataProperty>();
}

void OpenMetadataProperty::Write(Container& container, XmlNS::Node* element,
                                 const WexoUtils::Any& value) const {
    if (!Accepts(value) || !element) return;
    namespace Fields = ZipContainerSchema::OpenMetadataPropertyFields;
    const auto& property = value.Get<ZipContainerSchema::OpenMetadataProperty>();
    // Each value must have a type its descriptor's serializer accepts, because WriteChild silently
    // drops any other and the field would be missing from the struct.
    const std::pair<const Property::Def*, WexoUtils::Any> fields[] = {
        {&Fields::Fmtid, WexoUtils::Any(property.fmtid)},
        {&Fields::Propid, WexoUtils::Any(static_cast<int>(property.propid))},
        {&Fields::Type, WexoUtils::Any(property.type)},
        {&Fields::Array, WexoUtils::Any(property.isArray)},
        {&Fields::Value, WexoUtils::Any(property.value)},
    };
    for (const auto& [def, field] : fields)
        def->factory()->WriteChild(container, element, *def->name, field);
    // Must run after the fields are in place as children. Five plain children are the most that
    // still become attributes, so a sixth field would switch the stored form to child elements.
    Rdf::FinishStruct(container, element);
}

WexoUtils::Any OpenMetadataProperty::Read(Container& container, XmlNS::Node* element) const {
    XmlNS::Node* node = Rdf::GetStructNode(element);
    if (!node) return WexoUtils::Any();
    namespace Fields = ZipContainerSchema::OpenMetadataPropertyFields;
    ZipContainerSchema::OpenMetadataProperty property;
    // ReadProperty finds a simple field as an attribute or an element, so both stored forms are
    // read. A missing field takes its default, even when all five are missing.
    property.fmtid =
        container.ReadProperty(node, Fields::Fmtid).TryGet<WexoUtils::Guid>(WexoUtils::Guid());
    property.propid = container.ReadProperty(node, Fields::Propid).TryGet<int>(0);
    property.type = container.ReadProperty(node, Fields::Type).TryGet<WString>(WString());
    property.isArray = container.ReadProperty(node, Fields::Array).TryGet<bool>(false);
    property.value = container.ReadProperty(node, Fields::Value).TryGet<WString>(WString());
    return WexoUtils::Any(property);
}

}  // namespace ComplexTypes

bool AltLangStringArray::Accepts(const WexoUtils::Any& value) const {
    return value.IsTypeCompatible<MultiLanguageString>();
}

void AltLangStringArray::Write(Container& container, XmlNS::Node* element,
                               const WexoUtils::Any& value) const {
    if (!Accepts(value) || !element) return;
    XmlNS::Node* alt = Rdf::FindOrCreateProperty(container, element, Names::Alt);
    for (const auto& [language, text] : value.Get<MultiLanguageString>().GetMap()) {
        XmlNS::Node* item = Rdf::AddProperty(container, alt, Names::Li);
        // The map's key is const, so the code is lowered on a copy: "en-US" is stored as "en-us".
        WString code = language;
        item->SetAttribute(Names::Lang,
                           code.IsEmpty() ? NString("x-default") : Utf8(code.MakeLower()));
        item->SetText(Utf8(text));
    }
}

WexoUtils::Any AltLangStringArray::Read(Container&, XmlNS::Node* element) const {
    XmlNS::Node* alt = element ? element->FindElement(Names::Alt, false) : nullptr;
    if (!alt) return WexoUtils::Any();
    MultiLanguageString languages;
    for (const XmlNS::Node* item : alt->children) {
        if (!item->HasName(Names::Li)) continue;
        const char* code = item->GetAttribute(Names::Lang);
        // Reverses the mapping done in Write; an item without a language code also counts as the
        // default text. Other codes keep their stored letter case here.
        const WString language =
            !code || std::strcmp(code, "x-default") == 0 ? WString() : Wide(code);
        languages.SetLangString(language, Wide(Rdf::GetSimpleValue(item)));
    }
    return WexoUtils::Any(languages);
}

}  // namespace DataType

}  // namespace Metadata
