// The description of a fill package's fill.xml: a pattern of bitmap tiles, a pattern of vector
// tiles or a fountain, each read from and written to the XML tree and the package metadata.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "containers/fills/affine.h"
#include "containers/fills/color_text.h"
#include "containers/subtypes/subtype_class.h"
#include "foundation/core/guid.h"
#include "platform/export.h"
#include "platform/win/guid.h"
#include "platform/win/window.h"

class TiledPatternInfo;
class BitmapPatternInfo;
class VectorPatternInfo;
class FountainFillInfo;

class WEXO_EXPORT FillInfo : public SubtypeInfo {
public:
    using WString = WexoPlatform::WexoStringT<wchar_t>;
    enum class Type : int { BitmapTiles = 0, VectorTiles = 1, Fountain = 2 };

    // Version 1.0 with new random instance and document ids.
    FillInfo();

    // The version and type on the root; SubFormat, Version, DocumentID, InstanceID and
    // DerivedFrom in the metadata.
    bool WriteXml(Metadata::Container& metadata, XmlNS::Node& root, PartWriter writer) override;
    // Only version 1.0 is read; ids missing from the metadata read as the nil GUID.
    bool ReadXml(const Metadata::Container& metadata, const XmlNS::Node& root,
                 PartReader reader) override;
    virtual Type GetType() const = 0;
    virtual WString GetTypeName() const = 0;
    virtual int32_t GetVersion() const;
    // Hundredths as "1.0", "1.25", "1.5".
    virtual WString GetVersionText() const;
    virtual const BitmapPatternInfo* AsBitmapPattern() const;
    virtual BitmapPatternInfo* AsBitmapPattern();
    virtual const VectorPatternInfo* AsVectorPattern() const;
    virtual VectorPatternInfo* AsVectorPattern();
    virtual const FountainFillInfo* AsFountainFill() const;
    virtual FountainFillInfo* AsFountainFill();
    virtual TiledPatternInfo* AsTiledPattern();

    int32_t version = 100;  // hundredths
    GUID instanceId{};
    GUID documentId{};
    std::vector<WexoUtils::Guid> derivedFrom;
};

// The base of both tile kinds: the tiling and the tile itself.
class WEXO_EXPORT TiledPatternInfo : public FillInfo {
public:
    bool WriteXml(Metadata::Container& metadata, XmlNS::Node& root, PartWriter writer) override;
    bool ReadXml(const Metadata::Container& metadata, const XmlNS::Node& root,
                 PartReader reader) override;
    TiledPatternInfo* AsTiledPattern() override;
    // "pixels" and "tmicrons" exactly; anything else answers false and keeps the units.
    virtual bool SetUnits(WString units);

    int32_t units = 0;  // 0 pixels, 1 tmicrons
    double width = 1.0;
    double height = 1.0;
    double x = 0;
    double y = 0;
    double angle = 0;
    double skew = 0;
    int32_t rowColumnOffsetType = 0;  // 0 rows, 1 columns
    double rowColumnOffsetAmount = 0;
    bool mirrorHorizontal = false;
    bool mirrorVertical = false;
    WString tile;
    WString tileMediaType;
};

class WEXO_EXPORT BitmapPatternInfo final : public TiledPatternInfo {
public:
    bool WriteXml(Metadata::Container& metadata, XmlNS::Node& root, PartWriter writer) override;
    bool ReadXml(const Metadata::Container& metadata, const XmlNS::Node& root,
                 PartReader reader) override;
    std::unique_ptr<SubtypeInfo> Clone() const override;
    Type GetType() const override;
    WString GetTypeName() const override;
    const BitmapPatternInfo* AsBitmapPattern() const override;
    BitmapPatternInfo* AsBitmapPattern() override;
    // An empty text means pixels.
    bool SetUnits(WString units) override;

    void AddFilter(WString name, WString text);

    std::vector<std::pair<WString, WString>> filters;  // (name, text) in file order
};

class WEXO_EXPORT VectorPatternInfo final : public TiledPatternInfo {
public:
    bool WriteXml(Metadata::Container& metadata, XmlNS::Node& root, PartWriter writer) override;
    bool ReadXml(const Metadata::Container& metadata, const XmlNS::Node& root,
                 PartReader reader) override;
    std::unique_ptr<SubtypeInfo> Clone() const override;
    Type GetType() const override;
    WString GetTypeName() const override;
    const VectorPatternInfo* AsVectorPattern() const override;
    VectorPatternInfo* AsVectorPattern() override;
    // An empty text means tmicrons.
    bool SetUnits(WString units) override;

    RECT crop{};
};

class WEXO_EXPORT FountainFillInfo final : public FillInfo {
public:
    struct ColorStop {
        ColorMap colors;
        double opacity = 1.0;
        WString blend{L"direct"};
        double midpoint = 0.5;
    };

    // The transform is written as scale, rotation and skew, without its translation; false when
    // it decomposes to a zero scale, which could not be read back.
    bool WriteXml(Metadata::Container& metadata, XmlNS::Node& root, PartWriter writer) override;
    // A present scale of 0 fails; opacity and midpoint are clamped to 0..1, a stop's number that
    // reads as NaN counts as absent; of stops at one position the first is kept.
    bool ReadXml(const Metadata::Container& metadata, const XmlNS::Node& root,
                 PartReader reader) override;
    std::unique_ptr<SubtypeInfo> Clone() const override;
    Type GetType() const override;
    WString GetTypeName() const override;
    const FountainFillInfo* AsFountainFill() const override;
    FountainFillInfo* AsFountainFill() override;

    WString fountainType;
    double offsetX = 0;
    double offsetY = 0;
    AffineMatrix transform{1, 0, 0, 0, 1, 0};
    bool anisotropic = false;
    WString spread;
    WString blend;
    int32_t steps = 0;
    double acceleration = 0;
    int32_t rop = 0;
    bool reverseColors = false;
    std::map<double, ColorStop> colorStops;  // by ascending position
};

// Bitmap tiles (0), vector tiles (1) or a fountain (2); null for any other number.
WEXO_EXPORT std::unique_ptr<FillInfo> CreateFillInfo(int type);
// The kind named by the root's type attribute, compared exactly; null for a missing or unknown
// one. The metadata is not used.
WEXO_EXPORT std::unique_ptr<SubtypeInfo> CreateFillInfoFromXml(const Metadata::Container& metadata,
                                                               const XmlNS::Node& root);
