/*
 * Translates structured metadata values to and from their legacy XML form. Most structs are
 * described by a table of steps, which WriteSteps and ReadSteps walk in order, switching the
 * parent element whenever a group step occurs; a macro turns each table into the Accepts, Write
 * and Read methods of a data type. Rectangles, colours, custom properties and titles do not fit
 * that scheme and have code of their own. Writers return without effect on a value of the wrong
 * type. Readers tell a missing element, which gives an empty Any, from missing fields, which give
 * defaults.
 */
#include "xml/metadata/legacy_types.h"

#include <cctype>
#include <cstring>
#include <variant>

#include "foundation/strings/string_utils.h"
#include "foundation/text/conversions.h"
#include "platform/win/codepage.h"
#include "xml/metadata/legacy_schema.h"
#include "xml/metadata/namespaces.h"

namespace PvxSchema::Legacy {

// The string is built on the first call from the name in the Title descriptor and then kept, so
// the returned reference stays valid for callers that hold on to it. TitleArray uses it as the
// stem of the element names.
const WexoPlatform::WexoStringT<char>& kstrLegacyTitle() {
    static const WexoPlatform::WexoStringT<char> title(Metadata::Title.name->local);
    return title;
}

}  // namespace PvxSchema::Legacy

// The null test comes first so that an absent attribute, which arrives as a null pointer, can be
// passed in directly and counts as false.
bool ParseBoolText(const char* text) { return text && Metadata::ParseBoolString(text); }

namespace Metadata::DataType::Legacy {

namespace {

// GCC 12 at -O2 warns about the member accesses of the variant alternatives a table never holds
// (a list member of an all-integer struct), code it has already proved unreachable.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif

using WString = WexoPlatform::WexoStringW;
using NString = WexoPlatform::WexoStringT<char>;
namespace CT = Metadata::ComplexTypes;
namespace LF = PvxSchema::Legacy::Fields;

NString Utf8(const WString& text) { return WexoUtils::String::WideToMultiByte(text, CP_UTF8); }
// A null pointer, as for a missing attribute or an element without text, becomes an empty string.
WString Wide(const char* text) { return WexoUtils::String::Utf8ToWide(text ? text : ""); }

// One step of a structured value's legacy form: a field below the current parent, or a group
// element that becomes the parent of the fields after it (a null group returns to the property
// element).
template <class V>
struct Step {
    // Null marks a group step. Only then is the group field looked at, and member is ignored.
    const Property::Def* def;
    // The pointer type held here selects how the field is handled, so a struct field of another
    // type needs a new alternative.
    std::variant<int32_t V::*, std::vector<int> V::*, std::vector<WString> V::*> member;
    const XmlNS::QName* group = nullptr;
};

template <class V>
Step<V> Group(const XmlNS::QName* name) {
    // The variant must hold something, so a null integer member pointer fills it. It is not
    // dereferenced, because both walkers move on as soon as they see the null def.
    return Step<V>{nullptr, static_cast<int32_t V::*>(nullptr), name};
}

// Walks the table once, keeping the current parent. For ObjectInfo, Total goes below the property
// element, the OLE step creates the OLE element and makes it the parent for Linked and Embedded,
// and the null group then leads back so that Guideline is a direct child again. The table order
// therefore determines the order in which the elements are created.
template <class V, size_t N>
void WriteSteps(Container& container, XmlNS::Node* element, const V& value,
                const Step<V> (&steps)[N]) {
    XmlNS::Node* parent = element;
    for (const Step<V>& step : steps) {
        if (!step.def) {
            // The group is sought below element, not below the current parent, so groups cannot
            // nest: two group steps in a row give siblings.
            parent =
                step.group ? Rdf::FindOrCreateProperty(container, element, *step.group) : element;
            continue;
        }
        // If a group element could not be had, its fields are skipped until the next group step
        // sets a parent again.
        if (!parent) continue;
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(value.*member)>;
                if constexpr (std::is_same_v<T, int32_t>)
                    step.def->factory()->WriteChild(container, parent, *step.def->name,
                                                    WexoUtils::Any(value.*member));
                else
                    container.SetMetadata(parent, *step.def, WexoUtils::Any(T(value.*member)));
            },
            step.member);
    }
}

// The counterpart of WriteSteps, following the same table. Fields are found by name, so the order
// of the elements in the packet does not matter, only their grouping.
template <class V, size_t N>
V ReadSteps(Container& container, XmlNS::Node* element, const Step<V> (&steps)[N]) {
    // Value initialisation zeroes the numbers and leaves the lists empty.
    V value{};
    XmlNS::Node* parent = element;
    for (const Step<V>& step : steps) {
        if (!step.def) {
            // Reading only looks for the group and does not create it, so the parent can become
            // null here. The fields of an absent OLE group then end up as 0.
            parent = step.group ? element->FindElement(*step.group, false) : element;
            continue;
        }
        const WexoUtils::Any read = container.ReadProperty(parent, *step.def);
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(value.*member)>;
                // A property that is missing or holds another type gives the default of the field,
                // so one bad field does not spoil the rest of the struct.
                value.*member = read.TryGet<T>(T());
            },
            step.member);
    }
    return value;
}

// Pairs a descriptor with the struct member of the same name. Where the two names differ, as with
// Linked and OLELinked, the table has to spell out the step.
#define F(Struct, Table, Field) \
    Step<CT::Struct> { &LF::Table::Field, &CT::Struct::Field }

// A flat table: without group steps, each field is a direct child of the property element.
const Step<CT::EffectInfo> kEffectSteps[] = {
    F(EffectInfo, EffectInfo, Perspective),  F(EffectInfo, EffectInfo, Envelope),
    F(EffectInfo, EffectInfo, DropShadow),   F(EffectInfo, EffectInfo, Blend),
    F(EffectInfo, EffectInfo, Extrude),      F(EffectInfo, EffectInfo, Bevel),
    F(EffectInfo, EffectInfo, Contour),      F(EffectInfo, EffectInfo, Maskwell),
    F(EffectInfo, EffectInfo, Clone),        F(EffectInfo, EffectInfo, Lens),
    F(EffectInfo, EffectInfo, Transparency), F(EffectInfo, EffectInfo, Distortion),
};

// The null groups after OLE and Symbol matter. Without the first one, Guideline would be written
// into and sought in the OLE element; without the second, Text would land in Symbol.
const Step<CT::ObjectInfo> kObjectSteps[] = {
    F(ObjectInfo, ObjectInfo, Total),
    F(ObjectInfo, ObjectInfo, Group),
    F(ObjectInfo, ObjectInfo, Curve),
    F(ObjectInfo, ObjectInfo, Rect),
    F(ObjectInfo, ObjectInfo, Bitmap),
    F(ObjectInfo, ObjectInfo, Ellipse),
    F(ObjectInfo, ObjectInfo, MeshFill),
    F(ObjectInfo, ObjectInfo, Polygon),
    Group<CT::ObjectInfo>(&LF::ObjectInfo::OLE),
    Step<CT::ObjectInfo>{&LF::ObjectInfo::Linked, &CT::ObjectInfo::OLELinked},
    Step<CT::ObjectInfo>{&LF::ObjectInfo::Embedded, &CT::ObjectInfo::OLEEmbedded},
    Group<CT::ObjectInfo>(nullptr),
    F(ObjectInfo, ObjectInfo, Guideline),
    Group<CT::ObjectInfo>(&LF::ObjectInfo::Symbol),
    Step<CT::ObjectInfo>{&LF::ObjectInfo::Definitions, &CT::ObjectInfo::SymbolDefinitions},
    Step<CT::ObjectInfo>{&LF::ObjectInfo::Instances, &CT::ObjectInfo::SymbolInstances},
    Group<CT::ObjectInfo>(nullptr),
    F(ObjectInfo, ObjectInfo, Text),
};

const Step<CT::CurveInfo> kCurveSteps[] = {F(CurveInfo, CurveInfo, Subpaths),
                                           F(CurveInfo, CurveInfo, Nodes),
                                           F(CurveInfo, CurveInfo, MaxNodes)};

// Both fields are lists, which appear as an rdf:Bag in the packet, as in Types with the single
// entry 8.
const Step<CT::BitmapInfo> kBitmapSteps[] = {F(BitmapInfo, BitmapInfo, Types),
                                             F(BitmapInfo, BitmapInfo, LinkPaths)};

// Languages is a list of numbers, unlike the Colors list of the fills, which holds strings. The
// member pointer carries that difference, so the table needs no mark for it.
const Step<CT::TextInfo> kTextSteps[] = {
    F(TextInfo, TextInfo, ParagraphText),  F(TextInfo, TextInfo, ArtisticText),
    F(TextInfo, TextInfo, Frames),         F(TextInfo, TextInfo, EmptyFrames),
    F(TextInfo, TextInfo, Paragraphs),     F(TextInfo, TextInfo, Lines),
    F(TextInfo, TextInfo, Words),          F(TextInfo, TextInfo, Characters),
    F(TextInfo, TextInfo, DocFormatterId), F(TextInfo, TextInfo, Languages),
};

const Step<CT::FillInfo> kFillSteps[] = {
    F(FillInfo, FillInfo, None),       F(FillInfo, FillInfo, Uniform),
    F(FillInfo, FillInfo, Fountain),   F(FillInfo, FillInfo, Texture),
    F(FillInfo, FillInfo, Postscript), F(FillInfo, FillInfo, Hatch),
    F(FillInfo, FillInfo, Pattern),    F(FillInfo, FillInfo, Colors),
    F(FillInfo, FillInfo, Palettes),   F(FillInfo, FillInfo, SpotColors),
};

// The struct's order: ScalePen before Hairline, each element carrying its own field.
const Step<CT::OutlineInfo> kOutlineSteps[] = {
    F(OutlineInfo, OutlineInfo, None),       F(OutlineInfo, OutlineInfo, Solid),
    F(OutlineInfo, OutlineInfo, Dashed),     F(OutlineInfo, OutlineInfo, Enhanced),
    F(OutlineInfo, OutlineInfo, BehindFill), F(OutlineInfo, OutlineInfo, ScalePen),
    F(OutlineInfo, OutlineInfo, Hairline),   F(OutlineInfo, OutlineInfo, Colors),
    F(OutlineInfo, OutlineInfo, Palettes),   F(OutlineInfo, OutlineInfo, SpotColors),
};

#undef F

// Only what makes an XML name follows "Title_": stored codes come from files.
bool IsTitleCode(const NString& code) {
    for (const char* p = code.GetString(); *p; ++p) {
        // Bytes of a multi-byte UTF-8 character can be negative as plain char, and std::isalnum is
        // undefined for such values, hence the cast.
        const unsigned char c = static_cast<unsigned char>(*p);
        // "pt-br" and "en_us" pass, while "a b" fails at the blank and "<" at once. One bad
        // character rejects the code; nothing is replaced.
        if (!std::isalnum(c) && c != '-' && c != '_' && c != '.') return false;
    }
    return true;
}

// Limits the whole element name, not just the code. "Title_" takes 6 characters, which leaves 41
// for the language code.
constexpr int32_t kMaxTitleName = 47;

}  // namespace

// Generates the three methods for one struct. Name must be both the data type class and the struct
// in ComplexTypes. Write ignores a wrong type or a null element; Read gives an empty Any only for
// a null element, since an element without known children still yields a struct full of defaults.
#define WEXO_LEGACY_STEPS(Name, Steps)                                                        \
    bool Name::Accepts(const WexoUtils::Any& value) const {                                   \
        return value.IsTypeCompatible<CT::Name>();                                            \
    }                                                                                         \
    void Name::Write(Container& container, XmlNS::Node* element, const WexoUtils::Any& value) \
        const {                                                                               \
        if (!Accepts(value) || !element) return;                                              \
        WriteSteps(container, element, value.Get<CT::Name>(), Steps);                         \
    }                                                                                         \
    WexoUtils::Any Name::Read(Container& container, XmlNS::Node* element) const {             \
        if (!element) return WexoUtils::Any();                                                \
        return WexoUtils::Any(ReadSteps(container, element, Steps));                          \
    }

// Each table must belong to the struct of the same name. A mismatch does not compile, because
// WriteSteps deduces V from both the value and the table.
WEXO_LEGACY_STEPS(EffectInfo, kEffectSteps)
WEXO_LEGACY_STEPS(ObjectInfo, kObjectSteps)
WEXO_LEGACY_STEPS(CurveInfo, kCurveSteps)
WEXO_LEGACY_STEPS(BitmapInfo, kBitmapSteps)
WEXO_LEGACY_STEPS(TextInfo, kTextSteps)
WEXO_LEGACY_STEPS(FillInfo, kFillSteps)
WEXO_LEGACY_STEPS(OutlineInfo, kOutlineSteps)

#undef WEXO_LEGACY_STEPS

bool CgiRect::Accepts(const WexoUtils::Any& value) const {
    return value.IsTypeCompatible<tagRECT>();
}

// The sides become attributes of the element itself, not child elements, so the container is not
// needed.
void CgiRect::Write(Container&, XmlNS::Node* element, const WexoUtils::Any& value) const {
    if (!Accepts(value) || !element) return;
    const tagRECT& rect = value.Get<tagRECT>();
    const std::pair<const XmlNS::QName*, int32_t> sides[] = {{&LF::CgiRect::left, rect.left},
                                                             {&LF::CgiRect::right, rect.right},
                                                             {&LF::CgiRect::top, rect.top},
                                                             {&LF::CgiRect::bottom, rect.bottom}};
    for (const auto& [name, side] : sides) {
        NString text;
        // The cast widens the 32-bit side to the type that %lld expects; a variadic call would not
        // convert it by itself.
        text.Format("%lld", static_cast<long long>(side));
        element->SetAttribute(*name, text);
    }
}

WexoUtils::Any CgiRect::Read(Container&, XmlNS::Node* element) const {
    if (!element) return WexoUtils::Any();
    auto side = [element](const XmlNS::QName& name) {
        const char* text = element->GetAttribute(name);
        // A missing attribute is read as an empty string, which gives 0 for that side.
        return WexoUtils::String::IntFromCString(text ? text : "");
    };
    // The initialiser follows the member order of tagRECT: left, top, right, bottom. The list in
    // Write has another order, and mixing them up would still compile, as the sides share one
    // type.
    return WexoUtils::Any(tagRECT{side(LF::CgiRect::left), side(LF::CgiRect::top),
                                  side(LF::CgiRect::right), side(LF::CgiRect::bottom)});
}

bool ColorInfo::Accepts(const WexoUtils::Any& value) const {
    return value.IsTypeCompatible<CT::ColorInfo>();
}

// Splits the struct over two places: profile names go to Profiles/Rgb/Name and its siblings below
// the element, while mode and intent go to the description.
void ColorInfo::Write(Container& container, XmlNS::Node* element,
                      const WexoUtils::Any& value) const {
    if (!Accepts(value) || !element) return;
    const CT::ColorInfo& colors = value.Get<CT::ColorInfo>();
    XmlNS::Node* profiles = Rdf::FindOrCreateProperty(container, element, LF::ColorInfo::Profiles);
    // Without Profiles nothing more is written, not even the mode and the intent. Read likewise
    // takes a missing Profiles as no value at all.
    if (!profiles) return;
    const std::pair<const XmlNS::QName*, const WString*> groups[] = {
        {&LF::ColorInfo::Rgb, &colors.RgbProfileName},
        {&LF::ColorInfo::Cmyk, &colors.CmykProfileName},
        {&LF::ColorInfo::Grayscale, &colors.GrayscaleProfileName}};
    for (const auto& [name, profile] : groups) {
        // A group is created for each of the three profiles, whether or not its name is empty.
        XmlNS::Node* group = Rdf::FindOrCreateProperty(container, profiles, *name);
        if (group) container.SetMetadata(group, LF::ColorInfo::Name, WexoUtils::Any(*profile));
    }
    // These two belong to the description and not to element, so writing a colour value also
    // changes properties outside its own element.
    container.SetMetadata(container.FindDescription(), LF::ColorInfo::colorMode,
                          WexoUtils::Any(colors.ColorMode));
    container.SetMetadata(container.FindDescription(), LF::ColorInfo::renderingIntent,
                          WexoUtils::Any(colors.RenderingIntent));
}

// Profiles decides whether there is a value. With <Color><Profiles/></Color> and a colorMode of 4
// on the description, the result has empty names and mode 4; without Profiles it is an empty Any.
WexoUtils::Any ColorInfo::Read(Container& container, XmlNS::Node* element) const {
    XmlNS::Node* profiles =
        element ? element->FindElement(LF::ColorInfo::Profiles, false) : nullptr;
    if (!profiles) return WexoUtils::Any();
    auto name = [&](const XmlNS::QName& groupName) {
        XmlNS::Node* group = profiles->FindElement(groupName, false);
        // An absent group leaves a null pointer here, and the profile name then falls back to an
        // empty string.
        return container.ReadProperty(group, LF::ColorInfo::Name).TryGet<WString>(WString());
    };
    CT::ColorInfo colors;
    colors.RgbProfileName = name(LF::ColorInfo::Rgb);
    colors.CmykProfileName = name(LF::ColorInfo::Cmyk);
    colors.GrayscaleProfileName = name(LF::ColorInfo::Grayscale);
    // Looked up through the container, not below element, so a colorMode nested in Color has no
    // influence. If it is missing, 0 is used.
    colors.ColorMode = container.GetMetadata(LF::ColorInfo::colorMode).TryGet<int>(0);
    colors.RenderingIntent = container.GetMetadata(LF::ColorInfo::renderingIntent).TryGet<int>(0);
    return WexoUtils::Any(colors);
}

bool OpenMetadataProperties::Accepts(const WexoUtils::Any& value) const {
    return value.IsTypeCompatible<std::vector<ZipContainerSchema::OpenMetadataProperty>>();
}

// Adds one Property element per entry. The loop only appends: Property children already below the
// element are not removed here.
void OpenMetadataProperties::Write(Container& container, XmlNS::Node* element,
                                   const WexoUtils::Any& value) const {
    if (!Accepts(value) || !element) return;
    namespace P = LF::OpenMetadataProperties;
    for (const auto& property :
         value.Get<std::vector<ZipContainerSchema::OpenMetadataProperty>>()) {
        // The entries share one element name, so each needs an added element; finding an existing
        // one would let later entries overwrite earlier ones.
        XmlNS::Node* item = Rdf::AddProperty(container, element, P::Property);
        if (!item) continue;
        NString fmtid;
        // Legacy packets hold the GUID in braces and upper case, while ToString gives it bare. The
        // temporary string behind GetString lives until the end of this statement, so the pointer
        // is good for the Format call.
        fmtid.Format("{%s}", WexoUtils::String::WideToMultiByte(property.fmtid.ToString(), CP_ACP)
                                 .MakeUpper()
                                 .GetString());
        NString propid;
        propid.Format("%d", static_cast<int>(property.propid));
        item->SetAttribute(P::fmtid, fmtid);
        item->SetAttribute(P::propid, propid);
        item->SetAttribute(P::type, Utf8(property.type));
        item->SetAttribute(P::array, property.isArray ? "true" : "false");
        // The value is the text of the element, whereas the other four fields are attributes.
        item->SetText(Utf8(property.value));
    }
}

WexoUtils::Any OpenMetadataProperties::Read(Container&, XmlNS::Node* element) const {
    if (!element) return WexoUtils::Any();
    namespace P = LF::OpenMetadataProperties;
    std::vector<ZipContainerSchema::OpenMetadataProperty> properties;
    // The children are not checked by name. What makes a child an entry is its fmtid attribute, so
    // <Other/> without one is passed over.
    for (const XmlNS::Node* child : element->children) {
        const char* fmtid = child->GetAttribute(P::fmtid);
        if (!fmtid) continue;
        ZipContainerSchema::OpenMetadataProperty property;
        property.fmtid =
            WexoUtils::Guid::Parse(WexoUtils::String::MultiByteToWide(fmtid, -1, CP_ACP));
        const char* propid = child->GetAttribute(P::propid);
        // A missing propid is treated as an empty string. Text that is no number, such as "x",
        // gives 0 and the entry is kept.
        property.propid = WexoUtils::String::IntFromCString(propid ? propid : "");
        property.type = Wide(child->GetAttribute(P::type));
        property.isArray = ParseBoolText(child->GetAttribute(P::array));
        property.value = Wide(child->text);
        properties.push_back(std::move(property));
    }
    // A Properties element without entries gives an Any that holds an empty list, not an empty
    // Any.
    return WexoUtils::Any(std::move(properties));
}

bool TitleArray::Accepts(const WexoUtils::Any& value) const {
    return value.IsTypeCompatible<MultiLanguageString>();
}

// Writes one element per language instead of a single one, which is why the parent and the name
// passed in are unused. The elements go through the container, and titles already there for other
// languages are not removed here.
void TitleArray::WriteChild(Container& container, XmlNS::Node*, const XmlNS::QName&,
                            const WexoUtils::Any& value) const {
    if (!Accepts(value)) return;
    for (const auto& [language, text] : value.Get<MultiLanguageString>().GetMap()) {
        // A copy, since the code is appended below and the shared stem must stay unchanged.
        NString name = PvxSchema::Legacy::kstrLegacyTitle();
        if (!language.IsEmpty()) {
            const NString code = Utf8(language);
            // A code that cannot be part of an element name costs only its own title; the
            // remaining languages are still written.
            if (!IsTitleCode(code)) continue;
            name += '_';
            // The upper-case form is made from a copy of the code, so "de" turns into Title_DE and
            // "pt-br" into Title_PT-BR.
            name += NString(code).MakeUpper();
        }
        // Checked on the finished name: a code of 41 characters gives exactly 47 and passes, 42
        // give 48 and the title is left out.
        if (name.GetLength() > kMaxTitleName) continue;
        const XmlNS::QName qname{&Namespaces::LegacyPvx, name.GetString()};
        // The descriptor is made up on the spot because its name depends on the language. It
        // points to the local qname, so both must outlive the SetStringMetadata call.
        const Property::Def def{&qname, &typeid(String), &String::Create};
        container.SetStringMetadata(def, text);
    }
}

// Collects the titles by scanning the children, as the set of languages is not known beforehand.
// The name passed in is unused.
WexoUtils::Any TitleArray::ReadChild(Container&, XmlNS::Node* parent, const XmlNS::QName&) const {
    MultiLanguageString titles;
    const NString& stem = PvxSchema::Legacy::kstrLegacyTitle();
    // A null parent gives an empty list, so the result is then a string without languages.
    for (const XmlNS::Node* child : parent ? parent->children : std::vector<XmlNS::Node*>()) {
        // Compares the URI and not the prefix, so the packet may bind the legacy namespace to a
        // prefix of its choice.
        if (!child->ns || child->ns->uri != Namespaces::LegacyPvx.uri) continue;
        if (!child->localName.StartsWith(stem)) continue;
        const std::vector<NString> pieces = WexoUtils::String::SplitNarrow(child->localName, '_');
        // Title gives one piece and Title_DE two. Title_EN_US gives three and is ignored, although
        // WriteChild can produce it; TitleX is a single piece that differs from the stem.
        if (pieces.empty() || pieces.size() > 2 || pieces[0] != stem) continue;
        // One piece means the default title, stored under the empty code. Otherwise the second
        // piece is passed on as it stands in the element name.
        titles.SetLangString(pieces.size() == 2 ? Wide(pieces[1]) : WString(), Wide(child->text));
    }
    return WexoUtils::Any(titles);
}

}  // namespace Metadata::DataType::Legacy
