/*
 * Writes fills (tiled bitmap patterns, tiled vector patterns and fountains) as the XML of a fill
 * package and reads them back. CreateFillInfoFromXml picks the class from the root's type
 * attribute, and that object's ReadXml then fills it in. Each WriteXml and ReadXml runs its base's
 * version first and gives up when that fails, so the version and ids are dealt with before a
 * class's own elements. Nothing is rolled back: after a false return the tree may be partly
 * written or the object partly filled.
 */
#include "containers/fills/fill_info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "containers/fills/fill_schema.h"
#include "foundation/strings/string_utils.h"
#include "platform/win/c_locale.h"
#include "platform/win/rpc.h"
#include "platform/win/utf8.h"
#include "xml/metadata/data_types.h"
#include "xml/metadata/legacy_types.h"
#include "xml/metadata/schema.h"

namespace {

using WString = FillInfo::WString;
using XmlNS::Node;
using XmlNS::QName;
namespace Names = FillContainerSchema::Names;
namespace Schema = ZipContainerSchema::Metadata;
using WexoUtils::String::DblFromCString;
using WexoUtils::String::DblToString;

// The spacing of doubles at 1.0, used as an absolute tolerance: for "equals the default" in
// Differs and for "is zero" in the scale checks.
constexpr double kEpsilon = 2.220446049250313e-16;
// 180 divided by pi, and below it the inverse, so that a value written with one and read with the
// other comes back up to rounding.
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;

std::string Utf8(const WString& text) {
    return Platform::Win32::WideToUtf8(
        std::wstring_view(text.GetString(), static_cast<size_t>(text.GetLength())));
}

// Absent text reads as empty.
WString Wide(const char* text) {
    if (text == nullptr) return WString();
    const std::wstring wide = Platform::Win32::Utf8ToWide(text);
    return WString(wide.c_str(), static_cast<int32_t>(wide.size()));
}

// The result points into buffer and holds only until buffer changes or goes away; the copy is
// needed because the string from DblToString is a temporary.
const char* Number(double value, std::string& buffer) {
    buffer = DblToString(value).GetString();
    return buffer.c_str();
}

void SetNumber(Node& node, const QName& name, double value) {
    node.SetAttribute(name, DblToString(value).GetString());
}

// Null when the child could not be added, which callers turn into a failed write.
Node* AddNumberChild(Node& parent, const QName& name, double value) {
    std::string text;
    return parent.AddChild(name, Number(value, text));
}

double NumberAttribute(const Node& node, const QName& name) {
    return DblFromCString(node.GetAttribute(name));
}

// A colour stop's number, `absent` also for a text that reads as NaN: a NaN position has no
// place in the order of the stops (as a map key it swallows the others), and a NaN opacity or
// midpoint would slip through the clamps.
double StopNumber(const Node& color, const QName& name, double absent) {
    const char* text = color.GetAttribute(name);
    const double value = text != nullptr ? DblFromCString(text) : absent;
    return std::isnan(value) ? absent : value;
}

// The element itself when it has the name, else its first direct child with it.
const Node* Direct(const Node& node, const QName& name) {
    return const_cast<Node&>(node).FindElement(name, false);
}

// As Direct, then depth first below each child in turn.
const Node* Deep(const Node& node, const QName& name) {
    return const_cast<Node&>(node).FindElement(name, true);
}

// A NaN counts as not different, since any comparison with it is false; callers then treat it as
// the default and leave it out.
bool Differs(double value, double reference) { return std::abs(value - reference) > kEpsilon; }

GUID NewGuid() {
    GUID guid{};
    UuidCreate(&guid);
    return guid;
}

}  // namespace

// ---- FillInfo

FillInfo::FillInfo() : instanceId(NewGuid()), documentId(NewGuid()) {}

// In hundredths: 100 is version 1.0.
int32_t FillInfo::GetVersion() const { return version; }

// Formats with two decimals and drops one trailing zero: 100 gives "1.00" and then "1.0", while
// 125 stays "1.25".
WString FillInfo::GetVersionText() const {
    char text[64];
    {
        // snprintf takes its decimal separator from the locale; under one with a comma the text
        // would be "1,00", which is not the form stored in the XML.
        const Platform::Win32::ScopedCLocale c;
        std::snprintf(text, sizeof text, "%.2f", version / 100.0);
    }
    std::string result = text;
    // Only one zero goes, so at least one decimal remains.
    if (!result.empty() && result.back() == '0') result.pop_back();
    return Wide(result.c_str());
}

// The base answers null to each of these questions and a class overrides the ones that fit it, so
// callers can test the result instead of casting.
const BitmapPatternInfo* FillInfo::AsBitmapPattern() const { return nullptr; }
BitmapPatternInfo* FillInfo::AsBitmapPattern() { return nullptr; }
const VectorPatternInfo* FillInfo::AsVectorPattern() const { return nullptr; }
VectorPatternInfo* FillInfo::AsVectorPattern() { return nullptr; }
const FountainFillInfo* FillInfo::AsFountainFill() const { return nullptr; }
FountainFillInfo* FillInfo::AsFountainFill() { return nullptr; }
TiledPatternInfo* FillInfo::AsTiledPattern() { return nullptr; }

bool FillInfo::WriteXml(Metadata::Container& metadata, Node& root, PartWriter) {
    const WString versionText = GetVersionText();
    const WString typeName = GetTypeName();
    // Version and type go into the root's attributes as well as the metadata. Reading relies on
    // the attributes for both: the type chooses the class and the version is checked in ReadXml.
    root.SetAttribute(Names::version, Utf8(versionText).c_str());
    root.SetAttribute(Names::type, Utf8(typeName).c_str());
    Node* description = metadata.FindDescription();
    metadata.SetMetadata(description, Schema::SubFormat, WexoUtils::Any(typeName));
    metadata.SetMetadata(description, Schema::Version, WexoUtils::Any(versionText));
    // The ids and the derivation list are stored in the metadata only, and ReadXml fetches them
    // from there.
    metadata.SetMetadata(description, Schema::DocumentID,
                         WexoUtils::Any(WexoUtils::Guid(documentId)));
    metadata.SetMetadata(description, Schema::InstanceID,
                         WexoUtils::Any(WexoUtils::Guid(instanceId)));
    metadata.SetMetadata(description, Schema::DerivedFrom, WexoUtils::Any(derivedFrom));
    return true;
}

bool FillInfo::ReadXml(const Metadata::Container& metadata, const Node& root, PartReader) {
    const char* text = root.GetAttribute(Names::version);
    if (text == nullptr) return false;
    // Truncated toward zero; a value outside the int range is no supported version either.
    const double hundredths = std::trunc(DblFromCString(text) * 100);
    // Written as a negated range test so that NaN is refused too. The check must come before the
    // cast, since converting a double outside the int range is undefined.
    if (!(hundredths >= std::numeric_limits<int32_t>::min() &&
          hundredths <= std::numeric_limits<int32_t>::max())) {
        return false;
    }
    // "1.0" gives 100 and is accepted, as is "1.009", whose 100.9 is cut to 100; "2.0" gives 200
    // and is refused. The member is set before the check, so a refused version remains in it.
    version = static_cast<int32_t>(hundredths);
    if (version != 100) return false;
    // Reading a property leaves the document as it is.
    auto& source = const_cast<Metadata::Container&>(metadata);
    // A property that is missing or holds another type gives an empty Guid, which replaces the id
    // made by the constructor; it does not fail the read.
    documentId = source.GetMetadata(Schema::DocumentID).TryGet<WexoUtils::Guid>({});
    instanceId = source.GetMetadata(Schema::InstanceID).TryGet<WexoUtils::Guid>({});
    derivedFrom = source.GetMetadata(Schema::DerivedFrom)
                      .TryGet<std::vector<WexoUtils::Guid>>(std::vector<WexoUtils::Guid>());
    return true;
}

// ---- TiledPatternInfo

TiledPatternInfo* TiledPatternInfo::AsTiledPattern() { return this; }

// Matches the two unit names exactly; any other text returns false and leaves units as it was.
bool TiledPatternInfo::SetUnits(WString text) {
    if (text == L"pixels") {
        units = 0;
    } else if (text == L"tmicrons") {
        units = 1;
    } else {
        return false;
    }
    return true;
}

bool TiledPatternInfo::WriteXml(Metadata::Container& metadata, Node& root, PartWriter writer) {
    if (!FillInfo::WriteXml(metadata, root, writer)) return false;
    Node* tiling = root.AddChild(Names::tilingInfo);
    if (tiling == nullptr) return false;
    // These are the names that SetUnits turns back into 0 and 1.
    tiling->SetAttribute(Names::units, units == 0 ? "pixels" : units == 1 ? "tmicrons" : "");
    Node* size = tiling->AddChild(Names::size);
    if (size == nullptr) return false;
    SetNumber(*size, Names::width, width);
    SetNumber(*size, Names::height, height);
    Node* offset = tiling->AddChild(Names::offset);
    if (offset == nullptr) return false;
    SetNumber(*offset, Names::x, x);
    SetNumber(*offset, Names::y, y);
    // Angle and skew are stored as they are, in whatever unit the host keeps them.
    if (AddNumberChild(*tiling, Names::angle, angle) == nullptr) return false;
    if (AddNumberChild(*tiling, Names::skew, skew) == nullptr) return false;
    Node* rowColumn = tiling->AddChild(Names::rowColumnOffset);
    if (rowColumn == nullptr) return false;
    // 0 is rows and any other value is written as columns, which reads back as 1.
    rowColumn->SetAttribute(Names::type, rowColumnOffsetType == 0 ? "rows" : "columns");
    SetNumber(*rowColumn, Names::amount, rowColumnOffsetAmount);
    Node* mirror = tiling->AddChild(Names::mirror);
    if (mirror == nullptr) return false;
    mirror->SetAttribute(Names::horizontal,
                         WexoUtils::String::BoolToString(mirrorHorizontal).GetString());
    mirror->SetAttribute(Names::vertical,
                         WexoUtils::String::BoolToString(mirrorVertical).GetString());
    // The tile is a child of the root, beside tilingInfo and not inside it, and ReadXml looks for
    // it there.
    Node* tileNode = root.AddChild(Names::tile, Utf8(tile).c_str());
    if (tileNode == nullptr) return false;
    tileNode->SetAttribute(Names::mediaType, Utf8(tileMediaType).c_str());
    return true;
}

bool TiledPatternInfo::ReadXml(const Metadata::Container& metadata, const Node& root,
                               PartReader reader) {
    if (!FillInfo::ReadXml(metadata, root, reader)) return false;
    const Node* tiling = Direct(root, Names::tilingInfo);
    // Missing or unknown units end the read before any measure is changed.
    if (tiling == nullptr || !SetUnits(Wide(tiling->GetAttribute(Names::units)))) return false;
    // The parts of tilingInfo are found at any depth below it, whereas tilingInfo and tile must be
    // direct children of the root. Each is required, because WriteXml writes them all.
    const Node* size = Deep(*tiling, Names::size);
    if (size == nullptr) return false;
    width = NumberAttribute(*size, Names::width);
    height = NumberAttribute(*size, Names::height);
    const Node* offset = Deep(*tiling, Names::offset);
    if (offset == nullptr) return false;
    x = NumberAttribute(*offset, Names::x);
    y = NumberAttribute(*offset, Names::y);
    const Node* angleNode = Deep(*tiling, Names::angle);
    if (angleNode == nullptr) return false;
    // Taken over without conversion, just as WriteXml stores it; only fountains convert their
    // angles.
    angle = DblFromCString(angleNode->text.GetString());
    const Node* skewNode = Deep(*tiling, Names::skew);
    if (skewNode == nullptr) return false;
    skew = DblFromCString(skewNode->text.GetString());
    const Node* rowColumn = Deep(*tiling, Names::rowColumnOffset);
    if (rowColumn == nullptr) return false;
    const char* kind = rowColumn->GetAttribute(Names::type);
    // Has to be checked first, since a string_view cannot be built from a null pointer.
    if (kind == nullptr) return false;
    if (std::string_view(kind) == "rows") {
        rowColumnOffsetType = 0;
    } else if (std::string_view(kind) == "columns") {
        rowColumnOffsetType = 1;
    } else {
        return false;
    }
    rowColumnOffsetAmount = NumberAttribute(*rowColumn, Names::amount);
    const Node* mirror = Deep(*tiling, Names::mirror);
    if (mirror == nullptr) return false;
    mirrorHorizontal = ParseBoolText(mirror->GetAttribute(Names::horizontal));
    mirrorVertical = ParseBoolText(mirror->GetAttribute(Names::vertical));
    const Node* tileNode = Direct(root, Names::tile);
    if (tileNode == nullptr) return false;
    tile = Wide(tileNode->text.GetString());
    tileMediaType = Wide(tileNode->GetAttribute(Names::mediaType));
    return true;
}

// ---- BitmapPatternInfo

bool BitmapPatternInfo::WriteXml(Metadata::Container& metadata, Node& root, PartWriter writer) {
    if (!TiledPatternInfo::WriteXml(metadata, root, writer)) return false;
    // Without filters the element is left out, and ReadXml takes its absence as an empty list.
    if (filters.empty()) return true;
    Node* info = root.AddChild(Names::filterInfo);
    if (info == nullptr) return false;
    // Filters are written in list order, and a name that occurs twice is written twice; reading
    // appends them in the same order.
    for (const auto& [name, text] : filters) {
        Node* filter = info->AddChild(Names::filter, Utf8(text).c_str());
        if (filter == nullptr) return false;
        filter->SetAttribute(Names::name, Utf8(name).c_str());
    }
    return true;
}

bool BitmapPatternInfo::ReadXml(const Metadata::Container& metadata, const Node& root,
                                PartReader reader) {
    if (!TiledPatternInfo::ReadXml(metadata, root, reader)) return false;
    // AddFilter appends, so without this a second read into the same object would pile new filters
    // onto the old ones.
    filters.clear();
    const Node* info = Direct(root, Names::filterInfo);
    if (info == nullptr) return true;
    for (const Node* child : info->children) {
        // Other elements are skipped, but a filter without a name fails the whole read.
        if (!child->HasName(Names::filter)) continue;
        const char* name = child->GetAttribute(Names::name);
        if (name == nullptr) return false;
        AddFilter(Wide(name), Wide(child->text.GetString()));
    }
    return true;
}

// Copies through the most derived class, so the caller gets a full bitmap pattern although the
// result is typed as the base.
std::unique_ptr<SubtypeInfo> BitmapPatternInfo::Clone() const {
    return std::make_unique<BitmapPatternInfo>(*this);
}
FillInfo::Type BitmapPatternInfo::GetType() const { return Type::BitmapTiles; }
// Must stay equal to the name compared in CreateFillInfoFromXml, because WriteXml stores this text
// as the root's type.
WString BitmapPatternInfo::GetTypeName() const { return WString(L"bitmap-tiles"); }
const BitmapPatternInfo* BitmapPatternInfo::AsBitmapPattern() const { return this; }
BitmapPatternInfo* BitmapPatternInfo::AsBitmapPattern() { return this; }

// Empty text, which is what Wide gives for an absent attribute, counts as pixels; any other text
// has to pass the base's check.
bool BitmapPatternInfo::SetUnits(WString text) {
    return TiledPatternInfo::SetUnits(text.IsEmpty() ? WString(L"pixels") : std::move(text));
}

void BitmapPatternInfo::AddFilter(WString name, WString text) {
    filters.emplace_back(std::move(name), std::move(text));
}

// ---- VectorPatternInfo

bool VectorPatternInfo::WriteXml(Metadata::Container& metadata, Node& root, PartWriter writer) {
    if (!TiledPatternInfo::WriteXml(metadata, root, writer)) return false;
    Node* info = root.AddChild(Names::vectorTileInfo);
    // One null check below covers both steps: if vectorTileInfo could not be added, no crop is
    // tried. The crop is always written because ReadXml refuses a vector pattern without it.
    Node* cropNode = info != nullptr ? info->AddChild(Names::crop) : nullptr;
    if (cropNode == nullptr) return false;
    cropNode->SetAttribute(Names::left, std::to_string(crop.left).c_str());
    cropNode->SetAttribute(Names::right, std::to_string(crop.right).c_str());
    cropNode->SetAttribute(Names::top, std::to_string(crop.top).c_str());
    cropNode->SetAttribute(Names::bottom, std::to_string(crop.bottom).c_str());
    return true;
}

bool VectorPatternInfo::ReadXml(const Metadata::Container& metadata, const Node& root,
                                PartReader reader) {
    if (!TiledPatternInfo::ReadXml(metadata, root, reader)) return false;
    const Node* info = Direct(root, Names::vectorTileInfo);
    const Node* cropNode = info != nullptr ? Direct(*info, Names::crop) : nullptr;
    if (cropNode == nullptr) return false;
    // 64-bit text cut to the 32 bits a RECT holds.
    auto read = [cropNode](const QName& name) {
        // The cast keeps the low 32 bits: 4294967297, which is 2^32 + 1, becomes 1.
        return static_cast<LONG>(WexoUtils::String::Int64FromCString(cropNode->GetAttribute(name)));
    };
    crop.left = read(Names::left);
    crop.right = read(Names::right);
    crop.top = read(Names::top);
    crop.bottom = read(Names::bottom);
    return true;
}

std::unique_ptr<SubtypeInfo> VectorPatternInfo::Clone() const {
    return std::make_unique<VectorPatternInfo>(*this);
}
FillInfo::Type VectorPatternInfo::GetType() const { return Type::VectorTiles; }
WString VectorPatternInfo::GetTypeName() const { return WString(L"vector-tiles"); }
const VectorPatternInfo* VectorPatternInfo::AsVectorPattern() const { return this; }
VectorPatternInfo* VectorPatternInfo::AsVectorPattern() { return this; }

// As for bitmap patterns, except that empty text counts as tmicrons here.
bool VectorPatternInfo::SetUnits(WString text) {
    return TiledPatternInfo::SetUnits(text.IsEmpty() ? WString(L"tmicrons") : std::move(text));
}

// ---- FountainFillInfo

bool FountainFillInfo::WriteXml(Metadata::Container& metadata, Node& root, PartWriter writer) {
    if (!FillInfo::WriteXml(metadata, root, writer)) return false;
    Node* fountain = root.AddChild(Names::fountain);
    if (fountain == nullptr) return false;
    fountain->SetAttribute(Names::type, Utf8(fountainType).c_str());
    // From here on, a value is written only when it differs from the one ReadXml assumes for a
    // missing element. The two sets of defaults must be changed together, or files that omit an
    // element change their meaning.
    if (Differs(offsetX, 0) || Differs(offsetY, 0)) {
        Node* offset = fountain->AddChild(Names::offset);
        if (offset == nullptr) return false;
        SetNumber(*offset, Names::x, offsetX);
        SetNumber(*offset, Names::y, offsetY);
    }
    // A degenerate transform is written with what the decomposition found before it stopped.
    AffineDecomposition parts;
    DecomposeAffine(parts, transform);
    // A singular transform stops at a zero scale, which reading refuses: committing it would
    // leave a package that never opens again.
    if (std::abs(parts.scaleX) <= kEpsilon || std::abs(parts.scaleY) <= kEpsilon) return false;
    // Both factors are written as soon as one of them differs from 1, since ReadXml takes both
    // from the same element.
    if (Differs(parts.scaleX, 1) || Differs(parts.scaleY, 1)) {
        Node* scale = fountain->AddChild(Names::scale);
        if (scale == nullptr) return false;
        SetNumber(*scale, Names::x, parts.scaleX);
        SetNumber(*scale, Names::y, parts.scaleY);
    }
    // The skew factor is a tangent, scaled by the same constant as an angle.
    if (Differs(parts.rotation, 0) &&
        !AddNumberChild(*fountain, Names::angle, parts.rotation * kDegreesPerRadian)) {
        return false;
    }
    // A skew factor of 0.5 is stored as about 28.648, and ReadXml multiplies that back to 0.5.
    // Converting through an arc tangent on one side only would break the round trip.
    if (Differs(parts.skew, 0) &&
        !AddNumberChild(*fountain, Names::skew, parts.skew * kDegreesPerRadian)) {
        return false;
    }
    // Written only when set; a missing element reads as false.
    if (anisotropic && !fountain->AddChild(Names::anisotropic, "true")) return false;
    // "pad" here and "simple" below are the fallbacks ReadXml passes for these two elements.
    if (!(spread == L"pad") && !fountain->AddChild(Names::spread, Utf8(spread).c_str())) {
        return false;
    }
    if (!(blend == L"simple") && !fountain->AddChild(Names::blend, Utf8(blend).c_str())) {
        return false;
    }
    if (steps != 0 && !fountain->AddChild(Names::steps, std::to_string(steps).c_str())) {
        return false;
    }
    if (Differs(acceleration, 0) && !AddNumberChild(*fountain, Names::acceleration, acceleration)) {
        return false;
    }
    if (rop != 0 && !fountain->AddChild(Names::ROP, std::to_string(rop).c_str())) return false;
    if (reverseColors && !fountain->AddChild(Names::reverse_colors, "true")) return false;
    // Added even when there are no stops, because ReadXml refuses a fountain without this element.
    Node* colors = fountain->AddChild(Names::colors);
    if (colors == nullptr) return false;
    // Stops are written in the order of their keys, and the key is the position; the stop itself
    // does not hold it.
    for (const auto& [position, stop] : colorStops) {
        Node* color = colors->AddChild(Names::color, Utf8(FormatColorText(stop.colors)).c_str());
        if (color == nullptr) return false;
        SetNumber(*color, Names::position, position);
        // A fully opaque stop carries no opacity, and a midpoint of 0.5 is likewise left out;
        // ReadXml falls back to the same two numbers.
        if (Differs(stop.opacity, 1)) SetNumber(*color, Names::opacity, stop.opacity);
        if (!(stop.blend == L"direct")) color->SetAttribute(Names::blend, Utf8(stop.blend).c_str());
        if (Differs(stop.midpoint, 0.5)) SetNumber(*color, Names::midpoint, stop.midpoint);
    }
    return true;
}

bool FountainFillInfo::ReadXml(const Metadata::Container& metadata, const Node& root,
                               PartReader reader) {
    if (!FillInfo::ReadXml(metadata, root, reader)) return false;
    const Node* fountain = Direct(root, Names::fountain);
    if (fountain == nullptr) return false;
    fountainType = Wide(fountain->GetAttribute(Names::type));
    auto child = [fountain](const QName& name) { return Direct(*fountain, name); };
    // This and the next three helpers look up a direct child of the fountain by name. The fallback
    // applies only when the element is missing; text that is present goes to the converter as it
    // is.
    auto number = [&child](const QName& name, double absent) {
        const Node* node = child(name);
        return node != nullptr ? DblFromCString(node->text.GetString()) : absent;
    };
    auto text = [&child](const QName& name, const wchar_t* absent) {
        const Node* node = child(name);
        return node != nullptr ? Wide(node->text.GetString()) : WString(absent);
    };
    auto flag = [&child](const QName& name) {
        const Node* node = child(name);
        return node != nullptr && Metadata::ParseBoolString(node->text);
    };
    auto integer = [&child](const QName& name) {
        const Node* node = child(name);
        return node != nullptr ? WexoUtils::String::IntFromCString(node->text.GetString()) : 0;
    };

    // The offset element is optional and stands for 0, 0 when missing.
    const Node* offset = child(Names::offset);
    offsetX = offset != nullptr ? NumberAttribute(*offset, Names::x) : 0;
    offsetY = offset != nullptr ? NumberAttribute(*offset, Names::y) : 0;
    // Starts with both scales at 1 and the rest at 0, so a missing scale element leaves the size
    // unchanged.
    AffineDecomposition parts;
    if (const Node* scale = child(Names::scale)) {
        parts.scaleX = NumberAttribute(*scale, Names::x);
        parts.scaleY = NumberAttribute(*scale, Names::y);
        // The same limit that WriteXml applies before writing, so a scale near zero is refused in
        // both directions.
        if (std::abs(parts.scaleX) <= kEpsilon || std::abs(parts.scaleY) <= kEpsilon) return false;
    }
    // An angle of 90 becomes about 1.5708 radians. The skew on the next line is scaled by the same
    // factor but remains a tangent, which is what ComposeAffine expects.
    parts.rotation = number(Names::angle, 0) * kRadiansPerDegree;
    parts.skew = number(Names::skew, 0) * kRadiansPerDegree;
    // Rebuilds the matrix from the parts; the translation in it is 0, since the fountain's offset
    // is kept in offsetX and offsetY.
    if (!ComposeAffine(transform, parts)) return false;
    anisotropic = flag(Names::anisotropic);
    spread = text(Names::spread, L"pad");
    blend = text(Names::blend, L"simple");
    steps = integer(Names::steps);
    rop = integer(Names::ROP);
    acceleration = number(Names::acceleration, 0);
    reverseColors = flag(Names::reverse_colors);

    const Node* colors = child(Names::colors);
    if (colors == nullptr) return false;
    // Cleared only once the colors element is found, so a read that fails earlier keeps the old
    // stops. Leaving them in would mix two fills, because emplace does not replace existing
    // entries.
    colorStops.clear();
    for (const Node* color : colors->children) {
        if (!color->HasName(Names::color)) continue;
        ColorStop stop;
        stop.colors = ParseColorText(Wide(color->text.GetString()));
        // A stop without a usable position goes to 0.
        const double position = StopNumber(*color, Names::position, 0);
        // Limited to 0 through 1: an opacity of 1.7 becomes 1 and -0.2 becomes 0. StopNumber has
        // already replaced a NaN, which clamp would let through.
        stop.opacity = std::clamp(StopNumber(*color, Names::opacity, 1.0), 0.0, 1.0);
        // Without the attribute the stop keeps the blend it was constructed with.
        if (const char* stopBlend = color->GetAttribute(Names::blend)) stop.blend = Wide(stopBlend);
        stop.midpoint = std::clamp(StopNumber(*color, Names::midpoint, 0.5), 0.0, 1.0);
        colorStops.emplace(position, std::move(stop));
    }
    return true;
}

std::unique_ptr<SubtypeInfo> FountainFillInfo::Clone() const {
    return std::make_unique<FountainFillInfo>(*this);
}
FillInfo::Type FountainFillInfo::GetType() const { return Type::Fountain; }
WString FountainFillInfo::GetTypeName() const { return WString(L"fountain"); }
const FountainFillInfo* FountainFillInfo::AsFountainFill() const { return this; }
FountainFillInfo* FountainFillInfo::AsFountainFill() { return this; }

// ---- factories

std::unique_ptr<FillInfo> CreateFillInfo(int type) {
    switch (type) {
        case static_cast<int>(FillInfo::Type::BitmapTiles):
            return std::make_unique<BitmapPatternInfo>();
        case static_cast<int>(FillInfo::Type::VectorTiles):
            return std::make_unique<VectorPatternInfo>();
        case static_cast<int>(FillInfo::Type::Fountain):
            return std::make_unique<FountainFillInfo>();
        default:
            return nullptr;
    }
}

// Looks at the root's type attribute alone and creates an object with default contents; its
// ReadXml does the rest. A missing or unknown type gives null.
std::unique_ptr<SubtypeInfo> CreateFillInfoFromXml(const Metadata::Container&, const Node& root) {
    const char* type = root.GetAttribute(Names::type);
    if (type == nullptr) return nullptr;
    const std::string_view name(type);
    // The names are compared exactly and mirror the GetTypeName texts. A new kind of fill needs
    // its name here and in GetTypeName, plus a case in CreateFillInfo.
    if (name == "vector-tiles")
        return CreateFillInfo(static_cast<int>(FillInfo::Type::VectorTiles));
    if (name == "bitmap-tiles")
        return CreateFillInfo(static_cast<int>(FillInfo::Type::BitmapTiles));
    if (name == "fountain") return CreateFillInfo(static_cast<int>(FillInfo::Type::Fountain));
    return nullptr;
}
