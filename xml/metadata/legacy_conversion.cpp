/*
 * Moves a metadata document property by property into a new container, in either direction, driven
 * by the kRows table. Towards the current schema, the rows are filtered and sorted by fromStep;
 * towards legacy, they run in table order. Each loop deals with its own special kind and hands the
 * remaining rows to Carry, which picks the accessors by Kind. A round trip is not exact:
 * DocumentID has no way back, and RiffCompressionRatio is written as a fixed 0.0.
 */
#include "xml/metadata/legacy_conversion.h"

#include <algorithm>
#include <vector>

#include "xml/metadata/legacy_schema.h"
#include "xml/metadata/namespaces.h"
#include "xml/metadata/schema.h"

namespace {

using Metadata::Container;
using Metadata::Property::Def;
using WexoUtils::Any;
namespace L = PvxSchema::Legacy::Metadata;
namespace Zip = ZipContainerSchema::Metadata;
namespace Pvx = PvxSchema::Metadata;

// Value passes the stored Any through untouched, and Text uses the string accessors. Flag
// translates between a legacy integer and a current bool. Identifier fans one legacy id out to two
// current ones, and Constant has no current counterpart.
enum class Kind { Value, Text, Flag, Identifier, Constant };

// One legacy property: its current counterpart, how it converts, and the step at which the
// conversion from legacy handles it (0: not read from legacy).
struct Row {
    const Def* legacy;
    // Null in the Constant row alone, which both loops divert before this pointer is dereferenced.
    const Def* current;
    Kind kind;
    // The non-zero steps run from 1 to 44 without repeats. EmbeddedOleObjects is the 22nd row but
    // has step 42, so it converts after Properties at step 41.
    int fromStep;
};

// In the order a legacy document is written.
const Row kRows[] = {
    {&L::FontsUsed, &Pvx::FontsUsed, Kind::Value, 1},
    {&L::CoreVersion, &Pvx::CoreVersion, Kind::Value, 2},
    {&L::Keywords, &Zip::Keywords, Kind::Text, 3},
    {&L::Notes, &Zip::Notes, Kind::Text, 4},
    {&L::Title, &Zip::Title, Kind::Value, 5},
    {&L::Author, &Zip::Author, Kind::Text, 6},
    {&L::Subject, &Zip::Subject, Kind::Text, 7},
    {&L::Copyright, &Zip::Copyright, Kind::Text, 8},
    {&L::Revision, &Zip::Revision, Kind::Value, 9},
    {&L::LastAuthor, &Zip::LastAuthor, Kind::Text, 10},
    {&L::Sided, &Pvx::Template::Sided, Kind::Text, 11},
    {&L::Folds, &Pvx::Template::Folds, Kind::Text, 12},
    {&L::Type, &Pvx::Template::Type, Kind::Text, 13},
    {&L::Industry, &Pvx::Template::Industry, Kind::Text, 14},
    {&L::ProductId, &Pvx::ProductId, Kind::Value, 15},
    {&L::ProductName, &Pvx::ProductName, Kind::Text, 16},
    {&L::AppVersion, &Pvx::AppVersion, Kind::Value, 17},
    {&L::BuildNumber, &Pvx::BuildNumber, Kind::Value, 18},
    {&L::Platform, &Pvx::Platform, Kind::Value, 19},
    {&L::Locale, &Pvx::Locale, Kind::Value, 20},
    {&L::RiffCompressionRatio, nullptr, Kind::Constant, 0},
    {&L::EmbeddedOleObjects, &Pvx::EmbeddedOleObjects, Kind::Flag, 42},
    {&L::FontsEmbedded, &Pvx::FontsEmbedded, Kind::Flag, 43},
    {&L::Language, &Zip::Language, Kind::Value, 23},
    {&L::DocID, &Zip::InstanceID, Kind::Identifier, 44},
    {&L::NumPages, &Pvx::NumPages, Kind::Value, 21},
    {&L::NumLayers, &Pvx::NumLayers, Kind::Value, 22},
    {&L::PageWidth, &Pvx::PageWidth, Kind::Value, 24},
    {&L::PageHeight, &Pvx::PageHeight, Kind::Value, 25},
    {&L::PageDimensions, &Pvx::PageDimensions, Kind::Text, 26},
    {&L::PageSizeName, &Pvx::PageSizeName, Kind::Text, 27},
    {&L::PageOrientation, &Pvx::PageOrientation, Kind::Value, 28},
    {&L::ResolutionX, &Pvx::ResolutionX, Kind::Value, 29},
    {&L::ResolutionY, &Pvx::ResolutionY, Kind::Value, 30},
    {&L::Effects, &Pvx::EffectInfo, Kind::Value, 31},
    {&L::Objects, &Pvx::ObjectInfo, Kind::Value, 32},
    {&L::CurveInfo, &Pvx::CurveInfo, Kind::Value, 33},
    {&L::BitmapInfo, &Pvx::BitmapInfo, Kind::Value, 34},
    {&L::TextInfo, &Pvx::TextInfo, Kind::Value, 35},
    {&L::Styles, &Pvx::Styles, Kind::Value, 36},
    {&L::Fills, &Pvx::FillInfo, Kind::Value, 37},
    {&L::Outlines, &Pvx::OutlineInfo, Kind::Value, 38},
    {&L::ClipRect, &Pvx::ClipRect, Kind::Value, 39},
    {&L::Color, &Pvx::ColorInfo, Kind::Value, 40},
    {&L::Properties, &Zip::OpenMetadata, Kind::Value, 41},
};

// One property from `from` (under `source`) to `to` (under `target`).
void Carry(Container& source, const Def& from, Container& target, const Def& to, Kind kind,
           bool toLegacy) {
    XmlNS::Node* description = target.FindDescription();
    switch (kind) {
        case Kind::Value:
        case Kind::Identifier:
            // Identifier arrives here only on the way to legacy, where DocID takes the value of
            // InstanceID.
            target.SetMetadata(description, to, source.GetMetadata(from));
            break;
        case Kind::Text:
            target.SetStringMetadata(to, source.GetStringMetadata(from));
            break;
        case Kind::Flag:
            if (toLegacy) {
                // Legacy types its flags as Int, so the Any must hold an int and not a bool.
                target.SetMetadata(description, to,
                                   Any(source.GetMetadata(from).TryGet<bool>(false) ? 1 : 0));
            } else {
                // Any non-zero integer counts as set: a legacy 5 becomes true and would go back as
                // 1.
                target.SetMetadata(description, to,
                                   Any(source.GetMetadata(from).TryGet<int>(0) != 0));
            }
            break;
        case Kind::Constant:
            break;
    }
}

}  // namespace

Container ConvertFromLegacyMetadata(const Container& source) {
    // Reading takes the container only to reach nested properties; nothing is changed.
    Container& legacy = const_cast<Container&>(source);
    Container result;
    std::vector<const Row*> rows;
    // Dropping step 0 also keeps the null current pointer away from the Carry call below.
    for (const Row& row : kRows)
        if (row.fromStep) rows.push_back(&row);
    // Pointers are sorted, not rows, so kRows keeps the order that the other direction relies on.
    // Rows given equal steps would stay in table order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row* a, const Row* b) { return a->fromStep < b->fromStep; });
    for (const Row* row : rows) {
        if (row->kind == Kind::Identifier) {
            // With an empty Guid as the fallback, id holds a Guid in either case, and both
            // properties receive the same one.
            const Any id(
                legacy.GetMetadata(*row->legacy).TryGet<WexoUtils::Guid>(WexoUtils::Guid()));
            result.SetMetadata(result.FindDescription(), Zip::InstanceID, id);
            result.SetMetadata(result.FindDescription(), Zip::DocumentID, id);
            continue;
        }
        Carry(legacy, *row->legacy, result, *row->current, row->kind, false);
    }
    result.MarkModified();
    return result;
}

Container ConvertToLegacyMetadata(const Container& source) {
    // As in the other direction, the cast serves reading only; writes go to result.
    Container& current = const_cast<Container&>(source);
    Container result;
    // Declared ahead of the loop, so the namespace is in place before the first legacy property is
    // written.
    result.FindDescription()->FindOrDeclareNamespace(
        XmlNS::NamespaceDecl("", Metadata::Namespaces::LegacyPvx.uri));
    for (const Row& row : kRows) {
        if (row.kind == Kind::Constant) {
            // The literal is 0.0 and not 0 because the legacy descriptor is typed Double.
            result.SetMetadata(result.FindDescription(), *row.legacy, Any(0.0));
            continue;
        }
        Carry(current, *row.current, result, *row.legacy, row.kind, true);
    }
    result.MarkModified();
    return result;
}
