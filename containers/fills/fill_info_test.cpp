/*
 * Checks the fill descriptions against exact text: each kind is filled in, written to a tree and
 * printed, or parsed from a literal and read. WriteFill and ReadFill are the two halves of that
 * path; the small text builders supply fill.xml input, and the round-trip tests join both halves.
 * The ids travel in a metadata container beside the XML, so a test that compares them has to pass
 * the same container to both halves. The affine and colour text helpers are also tested directly,
 * since the fountain's elements are built on them.
 */
#include "containers/fills/fill_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>

#include "containers/fills/fill_schema.h"
#include "tests/text_helpers.h"
#include "tests/xml_print.h"
#include "xml/metadata/schema.h"
#include "xml/tree/document.h"
#include "xml/tree/xml_file.h"

using WString = WexoPlatform::WexoStringT<wchar_t>;
using WexoTest::Wide;
namespace Names = FillContainerSchema::Names;

namespace {

// The fill.xml root that WriteXml makes, printed on one line.
std::string WriteFill(FillInfo& info, Metadata::Container& metadata) {
    // A fresh root carries just its name, so every attribute and child in the result comes from
    // WriteXml.
    auto document = std::make_unique<XmlNS::Document>(new XmlNS::Node(nullptr, Names::fill));
    // A refusal is recorded but does not stop the helper, so the text is still printed. A test
    // that expects a refusal calls WriteXml itself.
    EXPECT_TRUE(info.WriteXml(metadata, *document->root, {}));
    const std::unique_ptr<Wexo::XmlFile> xml = XmlNS::Document::ToXmlFile(document);
    return XmlTest::Print(*xml->document.RootElement());
}

// For tests that look at the XML alone; the ids and the derived-from list go into a container that
// is dropped here.
std::string WriteFill(FillInfo& info) {
    Metadata::Container metadata;
    return WriteFill(info, metadata);
}

// The description fill.xml text reads as; null when it is refused.
std::unique_ptr<FillInfo> ReadFill(const std::string& text,
                                   const Metadata::Container& metadata = Metadata::Container()) {
    // Null stands for three outcomes: text that does not parse, a kind the factory does not know,
    // and a ReadXml that answers false. A test for a refusal therefore has to keep the rest of its
    // text valid, or it passes for the wrong reason.
    Wexo::XmlFile file(text.c_str());
    if (file.document.Error() || file.document.RootElement() == nullptr) return nullptr;
    const std::unique_ptr<XmlNS::Node> root =
        XmlNS::Node::FromTiXmlElement(file.document.RootElement(), nullptr);
    std::unique_ptr<SubtypeInfo> info = CreateFillInfoFromXml(metadata, *root);
    if (!info || !info->ReadXml(metadata, *root, {})) return nullptr;
    // The downcast relies on the factory making nothing but FillInfo kinds. Releasing first hands
    // the single ownership over to the returned pointer.
    return std::unique_ptr<FillInfo>(static_cast<FillInfo*>(info.release()));
}

// The golden texts below spell the same namespace out in full, so a change here has to be made
// there too.
const char* const kNs = "urn:basko:namespaces:tpk:xmlns:fill";

// A fill.xml root of the given kind and version around the body.
std::string FillText(const std::string& type, const std::string& version, const std::string& body) {
    // The pieces are joined without escaping, so type and version must be valid attribute text and
    // the body well-formed markup.
    return std::string("<fill xmlns=\"") + kNs + "\" type=\"" + type + "\" version=\"" + version +
           "\">" + body + "</fill>";
}

// The body needs a colors element to be accepted, even an empty one; without it the reader refuses
// the fountain.
std::string FountainText(const std::string& body) {
    return FillText("fountain", "1.0", "<fountain type=\"linear\">" + body + "</fountain>");
}

// Skew is a factor, the tangent of the skew angle, and rotation is in radians. The last two parts,
// the translation, stay 0.
AffineMatrix Composed(double sx, double sy, double skew, double rotation) {
    AffineMatrix m{};
    ComposeAffine(m, {sx, sy, skew, rotation, 0, 0});
    return m;
}

// Spread and blend are set to the values the reader assumes when they are absent, and the writer
// leaves those out. What remains in the text is the transform's own elements, which lets the tests
// compare the whole string.
std::string FountainOf(const AffineMatrix& transform) {
    FountainFillInfo fountain;
    fountain.spread = L"pad";
    fountain.blend = L"simple";
    fountain.transform = transform;
    return WriteFill(fountain);
}

// The tolerance is absolute, so it suits matrices with moderate entries such as the ones made
// here. Exact comparison would fail on the rounding of sines, cosines and decimal text.
void ExpectNear(const AffineMatrix& want, const AffineMatrix& got, const std::string& what) {
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(want[i], got[i], 1e-9) << what << " m" << i;
}

}  // namespace

TEST(FillInfoTest, KindsAndVersionText) {
    struct Case {
        int type;
        const wchar_t* name;
    } cases[] = {{0, L"bitmap-tiles"}, {1, L"vector-tiles"}, {2, L"fountain"}};
    // Each kind must answer its own cast and null for the others; the tiled cast is shared by
    // kinds 0 and 1 and null for the fountain.
    for (const Case& c : cases) {
        std::unique_ptr<FillInfo> info = CreateFillInfo(c.type);
        ASSERT_NE(nullptr, info) << c.type;
        EXPECT_EQ(c.type, static_cast<int>(info->GetType()));
        EXPECT_EQ(WString(c.name), info->GetTypeName());
        EXPECT_EQ(c.type == 0, info->AsBitmapPattern() != nullptr);
        EXPECT_EQ(c.type == 1, info->AsVectorPattern() != nullptr);
        EXPECT_EQ(c.type == 2, info->AsFountainFill() != nullptr);
        EXPECT_EQ(c.type != 2, info->AsTiledPattern() != nullptr);
    }
    // The numbers just outside 0 to 2 on both sides give null.
    EXPECT_EQ(nullptr, CreateFillInfo(3));
    EXPECT_EQ(nullptr, CreateFillInfo(-1));

    FountainFillInfo fountain;
    EXPECT_EQ(100, fountain.GetVersion());
    // A trailing zero is dropped, but one decimal always stays: 150 gives "1.5" while 200 gives
    // "2.0" and not "2".
    for (auto [version, text] :
         {std::pair{100, L"1.0"}, {125, L"1.25"}, {150, L"1.5"}, {200, L"2.0"}}) {
        fountain.version = version;
        EXPECT_EQ(WString(text), fountain.GetVersionText()) << version;
    }
    // Each description gets ids of its own.
    EXPECT_FALSE(fountain.instanceId == FountainFillInfo().instanceId);
    EXPECT_FALSE(fountain.documentId == fountain.instanceId);
}

TEST(FillInfoTest, GoldenFillXmlPerKind) {
    // The expected texts list attributes alphabetically, height before width for instance,
    // whatever order the fields are set in.
    BitmapPatternInfo bitmap;
    bitmap.width = 10.5;
    bitmap.height = 20;
    bitmap.x = 1;
    bitmap.y = -2;
    bitmap.angle = 15;
    bitmap.skew = 0.25;
    bitmap.rowColumnOffsetType = 1;
    bitmap.rowColumnOffsetAmount = 0.5;
    bitmap.mirrorHorizontal = true;
    // The non-ASCII letter checks the encoding: one wide character here becomes the two UTF-8
    // bytes C3 A9 in the output.
    bitmap.tile = L"tiles/t\u00e9.png";
    bitmap.tileMediaType = L"image/png";
    bitmap.AddFilter(L"blur", L"2");
    // A filter with an empty text is still written, as an element without content, so its name and
    // its place in the order survive.
    bitmap.AddFilter(L"sharpen", L"");
    EXPECT_EQ(
        "<fill type=\"bitmap-tiles\" version=\"1.0\" xmlns=\"urn:basko:namespaces:tpk:xmlns:fill\">"
        "<tilingInfo units=\"pixels\"><size height=\"20\" width=\"10.5\" /><offset x=\"1\" "
        "y=\"-2\" />"
        "<angle>15</angle><skew>0.25</skew><rowColumnOffset amount=\"0.5\" type=\"columns\" />"
        "<mirror horizontal=\"true\" vertical=\"false\" /></tilingInfo>"
        "<tile media-type=\"image/png\">tiles/t\xc3\xa9.png</tile>"
        "<filterInfo><filter name=\"blur\">2</filter><filter name=\"sharpen\" "
        "/></filterInfo></fill>",
        WriteFill(bitmap));

    VectorPatternInfo vector;
    // The field starts at 0, pixels, for this kind as well. Tmicrons is the default only when a
    // vector tile is read without units, so a writer has to set it.
    vector.units = 1;
    // RECT takes left, top, right, bottom, so -1 is the left edge and 40 the bottom.
    vector.crop = {-1, 2, 30, 40};
    EXPECT_EQ(
        "<fill type=\"vector-tiles\" version=\"1.0\" xmlns=\"urn:basko:namespaces:tpk:xmlns:fill\">"
        "<tilingInfo units=\"tmicrons\"><size height=\"1\" width=\"1\" /><offset x=\"0\" y=\"0\" />"
        "<angle>0</angle><skew>0</skew><rowColumnOffset amount=\"0\" type=\"rows\" />"
        "<mirror horizontal=\"false\" vertical=\"false\" /></tilingInfo><tile media-type=\"\" />"
        "<vectorTileInfo><crop bottom=\"40\" left=\"-1\" right=\"30\" top=\"2\" /></vectorTileInfo>"
        "</fill>",
        WriteFill(vector));

    FountainFillInfo fountain;
    fountain.fountainType = L"linear";
    fountain.offsetX = 0.25;
    // The x axis is (2, 0) and the y axis (0, 1), which gives the scale 2 by 1 with no angle or
    // skew. The translation 7, 8 sits at indices 2 and 5 and must not show up in the text.
    fountain.transform = {2, 0, 7, 0, 1, 8};
    fountain.anisotropic = true;
    fountain.spread = L"pad";
    fountain.blend = L"simple";
    fountain.steps = 16;
    fountain.acceleration = 0.5;
    fountain.rop = 3;
    fountain.reverseColors = true;
    // The colours are given as rgb then cmyk but come out sorted by model name. Opacity, blend and
    // midpoint keep their defaults on this stop, so position is its only attribute; the next stop
    // changes all three and shows them written.
    fountain.colorStops[0].colors = {{L"rgb", L"255,0,0"}, {L"cmyk", L"0,0,0,100"}};
    FountainFillInfo::ColorStop& last = fountain.colorStops[1];
    last.colors = {{L"rgb", L"0,0,255"}};
    last.opacity = 0.5;
    last.blend = L"hsv";
    last.midpoint = 0.25;
    // The list of ancestors belongs to the metadata alone: the expected XML has no trace of it,
    // and it is checked in the container further down.
    fountain.derivedFrom = {WexoUtils::Guid::Parse(L"00112233-4455-6677-8899-aabbccddeeff")};
    Metadata::Container metadata;
    EXPECT_EQ(
        "<fill type=\"fountain\" version=\"1.0\" xmlns=\"urn:basko:namespaces:tpk:xmlns:fill\">"
        "<fountain type=\"linear\"><offset x=\"0.25\" y=\"0\" /><scale x=\"2\" y=\"1\" />"
        "<anisotropic>true</anisotropic><steps>16</steps><acceleration>0.5</acceleration>"
        "<ROP>3</ROP><reverse_colors>true</reverse_colors><colors>"
        "<color position=\"0\">cmyk(0,0,0,100);rgb(255,0,0)</color>"
        "<color blend=\"hsv\" midpoint=\"0.25\" opacity=\"0.5\" position=\"1\">rgb(0,0,255)</color>"
        "</colors></fountain></fill>",
        WriteFill(fountain, metadata));

    namespace Schema = ZipContainerSchema::Metadata;
    // The sub-format repeats the type name and the version its text form, so both must agree with
    // the root's attributes.
    EXPECT_EQ(WString(L"fountain"), metadata.GetStringMetadata(Schema::SubFormat));
    EXPECT_EQ(WString(L"1.0"), metadata.GetStringMetadata(Schema::Version));
    EXPECT_TRUE(metadata.GetMetadata(Schema::DocumentID).Get<WexoUtils::Guid>() ==
                fountain.documentId);
    EXPECT_TRUE(metadata.GetMetadata(Schema::InstanceID).Get<WexoUtils::Guid>() ==
                fountain.instanceId);
    EXPECT_EQ(fountain.derivedFrom,
              metadata.GetMetadata(Schema::DerivedFrom).Get<std::vector<WexoUtils::Guid>>());
}

TEST(FillInfoTest, WrittenFillsReadBack) {
    // Values are chosen to differ from the defaults, because a field that was never read would
    // otherwise pass. The horizontal mirror stays false to show that the two flags are not mixed
    // up.
    BitmapPatternInfo bitmap;
    bitmap.units = 0;
    bitmap.width = 3.5;
    bitmap.angle = -12.75;
    bitmap.rowColumnOffsetType = 1;
    bitmap.mirrorVertical = true;
    bitmap.tile = L"t\u00e9";
    bitmap.AddFilter(L"f", L"v");
    Metadata::Container metadata;
    const std::string text = WriteFill(bitmap, metadata);
    std::unique_ptr<FillInfo> read = ReadFill(text, metadata);
    ASSERT_NE(nullptr, read) << text;
    // This points into the object that read owns, so read has to stay alive while back is used,
    // including after the clone is changed.
    const BitmapPatternInfo* back = read->AsBitmapPattern();
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(3.5, back->width);
    EXPECT_EQ(-12.75, back->angle);
    EXPECT_EQ(1, back->rowColumnOffsetType);
    EXPECT_TRUE(back->mirrorVertical);
    EXPECT_FALSE(back->mirrorHorizontal);
    EXPECT_EQ(L"t\u00e9", Wide(back->tile));
    EXPECT_EQ(L"(f|v)", WexoTest::Pairs(back->filters));
    EXPECT_TRUE(back->documentId == bitmap.documentId);
    EXPECT_TRUE(back->instanceId == bitmap.instanceId);

    // Without the metadata the ids are nil; a clone is a deep copy that keeps them.
    std::unique_ptr<FillInfo> bare = ReadFill(text);
    ASSERT_NE(nullptr, bare);
    EXPECT_TRUE(WexoUtils::Guid(bare->documentId).IsNil());
    std::unique_ptr<SubtypeInfo> clone = read->Clone();
    auto* copy = static_cast<BitmapPatternInfo*>(clone.get());
    // Emptying the copy's filters and finding the original's still there shows that the list
    // itself was copied and not shared.
    copy->filters.clear();
    EXPECT_EQ(1u, back->filters.size());
    EXPECT_TRUE(copy->documentId == bitmap.documentId);
}

TEST(FillInfoTest, VersionsReadAsHundredths) {
    struct Case {
        const char* version;
        bool accepted;
    } cases[] = {
        {"1", true},      {"1.0", true},     {"1.00", true},  {"1.009", true}, {" 1.0", true},
        {"0.99", false},  {"2.0", false},    {"1.01", false}, {"", false},     {"abc", false},
        {"1e300", false}, {"-1e300", false}, {"nan", false},
    };
    for (const Case& c : cases) {
        // The body is the smallest fountain the reader accepts, so the version alone decides each
        // case.
        std::unique_ptr<FillInfo> info =
            ReadFill(FillText("fountain", c.version, "<fountain><colors/></fountain>"));
        EXPECT_EQ(c.accepted, info != nullptr) << c.version;
        if (info) {
            EXPECT_EQ(WString(L"1.0"), info->GetVersionText());
        }
    }
    // A missing version attribute is refused like an unusable one; it does not fall back to 1.0.
    EXPECT_EQ(nullptr, ReadFill(std::string("<fill xmlns=\"") + kNs +
                                "\" type=\"fountain\"><fountain><colors/></fountain></fill>"));
}

TEST(FillInfoTest, TilingRules) {
    const std::string size = "<size width=\"2\" height=\"3\"/><offset x=\"1\" y=\"1\"/>";
    const std::string angles = "<angle>4</angle><skew>5</skew>";
    // Truth values ignore case, so "TRUE" is true, but "yes" is not a truth value and reads as
    // false.
    const std::string mirror = "<mirror horizontal=\"TRUE\" vertical=\"yes\"/>";
    const std::string rows = "<rowColumnOffset type=\"rows\" amount=\"6\"/>";
    const std::string tile = "<tile media-type=\"image/png\">t</tile>";
    // The bottom edge is left out on purpose; a crop without it is accepted and the edge reads as
    // 0, as the last check of this test shows.
    const std::string crop =
        "<vectorTileInfo><crop left=\"1\" top=\"2\" right=\"3\"/></vectorTileInfo>";
    // The units argument is raw attribute text with its leading space, so an empty string leaves
    // the attribute out, which differs from units="". The after argument lands beside the tiling,
    // directly under the root.
    auto tiled = [&](const std::string& type, const std::string& units, const std::string& inside,
                     const std::string& after) {
        return FillText(type, "1", "<tilingInfo" + units + ">" + inside + "</tilingInfo>" + after);
    };
    const std::string full = size + angles + rows + mirror;
    // Each refused row departs from an accepted text in one point. The units column counts for
    // accepted rows only. The tiling's children are found at any depth below it, while the tile
    // must be a direct child of the root, so a tile inside the tiling is not seen.
    struct Case {
        const char* what;
        std::string text;
        bool accepted;
        int units;
    } cases[] = {
        {"bitmap without units", tiled("bitmap-tiles", "", full, tile), true, 0},
        {"vector without units", tiled("vector-tiles", "", full, tile + crop), true, 1},
        {"vector with empty units", tiled("vector-tiles", " units=\"\"", full, tile + crop), true,
         1},
        {"bitmap in tmicrons", tiled("bitmap-tiles", " units=\"tmicrons\"", full, tile), true, 1},
        {"units in other case", tiled("bitmap-tiles", " units=\"Pixels\"", full, tile), false, 0},
        {"unknown units", tiled("vector-tiles", " units=\"mm\"", full, tile + crop), false, 0},
        {"nested children",
         tiled("bitmap-tiles", "", "<g>" + size + "<h>" + angles + "</h></g>" + rows + mirror,
               tile),
         true, 0},
        {"no mirror", tiled("bitmap-tiles", "", size + angles + rows, tile), false, 0},
        {"no skew", tiled("bitmap-tiles", "", size + "<angle>4</angle>" + rows + mirror, tile),
         false, 0},
        {"no tile", tiled("bitmap-tiles", "", full, ""), false, 0},
        {"tile only below the tiling", tiled("bitmap-tiles", "", full + tile, ""), false, 0},
        {"no tiling", FillText("bitmap-tiles", "1", tile), false, 0},
        {"rows in other case",
         tiled("bitmap-tiles", "", size + angles + "<rowColumnOffset type=\"Rows\"/>" + mirror,
               tile),
         false, 0},
        {"no row/column kind",
         tiled("bitmap-tiles", "", size + angles + "<rowColumnOffset amount=\"1\"/>" + mirror,
               tile),
         false, 0},
        {"vector without crop", tiled("vector-tiles", "", full, tile + "<vectorTileInfo/>"), false,
         0},
        {"filter without name",
         tiled("bitmap-tiles", "", full, tile + "<filterInfo><filter>x</filter></filterInfo>"),
         false, 0},
        {"kind in other case", tiled("Bitmap-tiles", "", full, tile), false, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<FillInfo> info = ReadFill(c.text);
        EXPECT_EQ(c.accepted, info != nullptr) << c.what;
        // Refused rows have nothing further to compare.
        if (!info) continue;
        const TiledPatternInfo* tiledInfo = info->AsTiledPattern();
        ASSERT_NE(nullptr, tiledInfo) << c.what;
        EXPECT_EQ(c.units, tiledInfo->units) << c.what;
        EXPECT_EQ(2, tiledInfo->width) << c.what;
        EXPECT_EQ(5, tiledInfo->skew) << c.what;
        EXPECT_EQ(6, tiledInfo->rowColumnOffsetAmount) << c.what;
        EXPECT_TRUE(tiledInfo->mirrorHorizontal) << c.what;
        EXPECT_FALSE(tiledInfo->mirrorVertical) << c.what;
        EXPECT_EQ(L"image/png", Wide(tiledInfo->tileMediaType)) << c.what;
    }

    // An unknown element between filters is skipped without ending the list, and a filter without
    // content reads with an empty text. The missing name in the table above is what fails.
    std::unique_ptr<FillInfo> filters = ReadFill(tiled(
        "bitmap-tiles", "", full,
        tile +
            "<filterInfo><filter name=\"a\">1</filter><other/><filter name=\"b\"/></filterInfo>"));
    ASSERT_NE(nullptr, filters);
    EXPECT_EQ(L"(a|1)(b|)", WexoTest::Pairs(filters->AsBitmapPattern()->filters));
    std::unique_ptr<FillInfo> vector = ReadFill(tiled("vector-tiles", "", full, tile + crop));
    ASSERT_NE(nullptr, vector);
    const RECT& rect = vector->AsVectorPattern()->crop;
    EXPECT_EQ((std::vector<LONG>{1, 2, 3, 0}),
              (std::vector<LONG>{rect.left, rect.top, rect.right, rect.bottom}));
}

TEST(FillInfoTest, FountainTransformOutput) {
    // The type is empty because FountainOf never sets it; the attribute is written all the same.
    const std::string head =
        "<fill type=\"fountain\" version=\"1.0\" xmlns=\"urn:basko:namespaces:tpk:xmlns:fill\">"
        "<fountain type=\"\">";
    const std::string tail = "<colors /></fountain></fill>";
    // Parts that change nothing are left out, so an identity and a pure translation both give no
    // elements. For the quarter turn the x axis, entries 0 and 3, is (0, 1), hence 90 degrees. In
    // the nearly collinear case the y scale is sin 0.5 degrees, about 0.0087, the part of the y
    // axis perpendicular to the x axis.
    struct Case {
        const char* what;
        AffineMatrix transform;
        std::string elements;
    } cases[] = {
        {"identity", {1, 0, 0, 0, 1, 0}, ""},
        {"translation only", {1, 0, 5, 0, 1, -5}, ""},
        {"rotated by 90 degrees", {0, -1, 0, 1, 0, 0}, "<angle>90</angle>"},
        {"scaled and rotated", Composed(2, 3, 0, std::numbers::pi / 6),
         "<scale x=\"2\" y=\"3\" /><angle>30</angle>"},
        // Axes 0.5 degrees apart: the decomposition stops at the skew, after scale and rotation.
        {"axes nearly collinear",
         {1, std::cos(0.5 * std::numbers::pi / 180), 0, 0, std::sin(0.5 * std::numbers::pi / 180),
          0},
         "<scale x=\"1\" y=\"0.00872653549837153\" />"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(head + c.elements + tail, FountainOf(c.transform)) << c.what;

    // A skew factor goes out scaled like an angle and comes back by the inverse constant.
    const std::string skewed = FountainOf(Composed(1, 1, 0.5, 0));
    // 0.5 times 180 / pi is 28.6478897565412, so the number is a scaled factor and not the skew
    // angle, which would be atan 0.5, about 26.57 degrees.
    EXPECT_NE(std::string::npos, skewed.find("<skew>28.6478897565412</skew>")) << skewed;
}

TEST(FillInfoTest, DecomposeThenComposeGivesTheTransformBack) {
    // The seed is fixed so that a failing case number can be run again with the same standard
    // library; the distributions may give other values with another one.
    std::mt19937_64 random(27);
    // The lower bound keeps both scales away from 0, where decomposing fails by design. The sign
    // is drawn separately, so mirrored transforms are covered too.
    std::uniform_real_distribution<double> scale(0.2, 5);
    std::uniform_real_distribution<double> angle(-std::numbers::pi, std::numbers::pi);
    // The bound keeps the tangent moderate: tan 1.4 is about 5.8, whereas close to 90 degrees it
    // grows without limit and the absolute tolerance would no longer fit.
    std::uniform_real_distribution<double> skewAngle(-1.4, 1.4);  // about 80 degrees
    std::uniform_real_distribution<double> shift(-100, 100);
    std::bernoulli_distribution negative(0.3);
    for (int i = 0; i < 500; ++i) {
        const double sx = negative(random) ? -scale(random) : scale(random);
        const double sy = negative(random) ? -scale(random) : scale(random);
        AffineMatrix transform{};
        // A braced list is evaluated from left to right, so the random draws happen in a fixed
        // order.
        ComposeAffine(transform, {sx, sy, std::tan(skewAngle(random)), angle(random), shift(random),
                                  shift(random)});
        const std::string what = "case " + std::to_string(i);
        AffineDecomposition parts;
        ASSERT_TRUE(DecomposeAffine(parts, transform)) << what;
        AffineMatrix again{};
        ASSERT_TRUE(ComposeAffine(again, parts));
        // The matrices are compared and not the parts, because different parts can describe one
        // matrix: scales of -1 and -1 without rotation equal a half turn with scales of 1 and 1.
        ExpectNear(transform, again, what);

        FountainFillInfo fountain;
        fountain.transform = transform;
        std::unique_ptr<FillInfo> read = ReadFill(WriteFill(fountain));
        ASSERT_NE(nullptr, read) << what;
        AffineMatrix untranslated = transform;
        // The file carries no translation, so the expected matrix loses it before the comparison.
        untranslated[2] = untranslated[5] = 0;
        ExpectNear(untranslated, read->AsFountainFill()->transform, what);
    }
}

TEST(FillInfoTest, DegenerateTransformsFailWithoutNaN) {
    // The translation is left out of the check because it takes no part in finding the scale, skew
    // and rotation.
    auto finite = [](const AffineDecomposition& p) {
        return std::isfinite(p.scaleX) && std::isfinite(p.scaleY) && std::isfinite(p.skew) &&
               std::isfinite(p.rotation);
    };
    const AffineMatrix cases[] = {
        {0, 0, 0, 0, 1, 0},  // zero x axis
        {0, 1, 0, 0, 1, 0},  // zero x axis, y axis set
        {1, 0, 0, 0, 0, 0},  // zero y axis
        {2, 4, 0, 1, 2, 0},  // parallel axes
    };
    for (const AffineMatrix& m : cases) {
        AffineDecomposition parts;
        EXPECT_FALSE(DecomposeAffine(parts, m));
        // The parts must be finite even when the answer is false, so that a caller who goes on to
        // use them does not spread NaN.
        EXPECT_TRUE(finite(parts));
    }
    // Parallel axes whose cosine rounds past 1.
    std::mt19937_64 random(9);
    std::uniform_real_distribution<double> value(-10, 10);
    for (int i = 0; i < 2000; ++i) {
        const double a = value(random), c = value(random), f = value(random);
        AffineDecomposition parts;
        // The second axis is the first times f: with a = 1, c = 2 and f = 3 the axes are (1, 2)
        // and (3, 6). A negative f makes them point in opposite directions, which tests the cosine
        // near -1 as well.
        EXPECT_FALSE(DecomposeAffine(parts, {a, a * f, 0, c, c * f, 0})) << i;
        ASSERT_TRUE(finite(parts)) << i;
    }
    // The output parameter needs an object that can be changed; the temporary pointer supplies one
    // that lives until the call returns. The first call has a zero x scale, the second a zero y
    // scale.
    EXPECT_FALSE(ComposeAffine(*std::make_unique<AffineMatrix>(), {0, 1, 0, 0, 0, 0}));
    EXPECT_FALSE(ComposeAffine(*std::make_unique<AffineMatrix>(), {1, 0, 0, 0, 0, 0}));
}

// A singular transform decomposes to a zero scale, which the reader refuses: such a fountain is
// not written, so no commit leaves a fill.xml that never reads again. The nearly collinear case
// above still writes (its scale is small, not zero).
TEST(FillInfoTest, FountainThatWouldNotReadBackIsNotWritten) {
    const struct {
        const char* what;
        AffineMatrix transform;
    } cases[] = {
        {"zero x axis", {0, 0, 0, 0, 1, 0}},
        {"parallel axes", {1, 2, 0, 0, 0, 0}},
        {"x axis too short to square", {1e-170, 0, 0, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        FountainFillInfo fountain;
        fountain.transform = c.transform;
        Metadata::Container metadata;
        // The root is built here and not through WriteFill, since that helper expects the write to
        // succeed.
        XmlNS::Node root(nullptr, Names::fill);
        EXPECT_FALSE(fountain.WriteXml(metadata, root, {})) << c.what;
    }
}

TEST(FillInfoTest, ColorText) {
    // The input order is rgb, cmyk and the output is sorted by model name; no models give an empty
    // text.
    EXPECT_EQ(L"cmyk(0,0,0,1);rgb(1,2,3)",
              Wide(FormatColorText({{L"rgb", L"1,2,3"}, {L"cmyk", L"0,0,0,1"}})));
    EXPECT_EQ(L"", Wide(FormatColorText({})));
    struct Case {
        const wchar_t* text;
        const wchar_t* pairs;
    } cases[] = {
        {L" rgb(1,2,3) ; cmyk(0,0,0,1);;", L"(cmyk|0,0,0,1)(rgb|1,2,3)"},
        {L"rgb(1,2,3);rgb(4,5,6)", L"(rgb|4,5,6)"},
        {L"gray", L"(gray|)"},
        {L"lab(1,2", L"(lab|1,2)"},
        {L"x(a)b))", L"(x|a)b))"},
        {L"(1)", L"(|1)"},
        {L"", L""},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<WString, WString>> pairs;
        for (const auto& entry : ParseColorText(c.text)) pairs.push_back(entry);
        EXPECT_EQ(c.pairs, WexoTest::Pairs(pairs)) << c.text;
    }
}

TEST(FillInfoTest, FountainStopsAndDefaults) {
    // Four colours give three stops: two share position 0.5, and the one without a position goes
    // to 0. The unknown element is skipped. Out-of-range numbers move to the nearer limit, so
    // opacity 1.5 becomes 1 and midpoint -0.2 becomes 0.
    std::unique_ptr<FillInfo> info = ReadFill(FountainText(
        "<colors><color position=\"0.5\" opacity=\"1.5\" midpoint=\"-0.2\">rgb(1)</color>"
        "<color position=\"0.5\">rgb(2)</color>"
        "<color position=\"1\" opacity=\"-3\" midpoint=\"2\" blend=\"hsv\">rgb(3)</color>"
        "<other position=\"0.7\"/><color>rgb(4)</color></colors>"));
    ASSERT_NE(nullptr, info);
    const FountainFillInfo& fountain = *info->AsFountainFill();
    EXPECT_EQ(L"linear", Wide(fountain.fountainType));
    EXPECT_EQ(L"pad", Wide(fountain.spread));
    EXPECT_EQ(L"simple", Wide(fountain.blend));
    EXPECT_EQ((AffineMatrix{1, 0, 0, 0, 1, 0}), fountain.transform);
    ASSERT_EQ(3u, fountain.colorStops.size());
    // Looking up a double key needs the exact value; 0, 0.5 and 1 are all exact in binary.
    const auto& first = fountain.colorStops.at(0.5);
    EXPECT_EQ(L"1", Wide(first.colors.at(L"rgb")));  // the first of two at one position
    EXPECT_EQ(1.0, first.opacity);
    EXPECT_EQ(0.0, first.midpoint);
    EXPECT_EQ(L"direct", Wide(first.blend));
    const auto& end = fountain.colorStops.at(1);
    EXPECT_EQ(0.0, end.opacity);
    EXPECT_EQ(1.0, end.midpoint);
    EXPECT_EQ(L"hsv", Wide(end.blend));
    EXPECT_EQ(L"4", Wide(fountain.colorStops.at(0).colors.at(L"rgb")));

    // One fountain covers several rules: an offset without y keeps 0 there, a flag is true in
    // upper case but not with extra letters, and a step count too large for 32 bits stops at
    // 2147483647 instead of wrapping.
    std::unique_ptr<FillInfo> flags = ReadFill(FountainText(
        "<offset x=\"3\"/><angle>90</angle><anisotropic>TRUE</anisotropic><spread>reflect</spread>"
        "<steps>99999999999</steps><ROP>-7</ROP><acceleration>0.25</acceleration>"
        "<reverse_colors>truex</reverse_colors><colors/>"));
    ASSERT_NE(nullptr, flags);
    const FountainFillInfo& read = *flags->AsFountainFill();
    EXPECT_EQ(3, read.offsetX);
    EXPECT_EQ(0, read.offsetY);
    // The cosine of the rounded quarter turn is about 6e-17 and not 0, hence the tolerance.
    EXPECT_NEAR(0, read.transform[0], 1e-15);
    EXPECT_NEAR(1, read.transform[3], 1e-15);
    EXPECT_TRUE(read.anisotropic);
    EXPECT_EQ(L"reflect", Wide(read.spread));
    EXPECT_EQ(INT32_MAX, read.steps);
    EXPECT_EQ(-7, read.rop);
    EXPECT_EQ(0.25, read.acceleration);
    EXPECT_FALSE(read.reverseColors);  // not exactly four letters

    // A scale that is present must have usable values in both directions: 1e-17 is too close to 0,
    // and a scale element without attributes does not fall back to 1. Only leaving the whole
    // element out means a scale of 1.
    struct Refused {
        const char* what;
        std::string text;
    } refused[] = {
        {"no colours", FountainText("")},
        {"zero scale x", FountainText("<scale x=\"0\" y=\"1\"/><colors/>")},
        {"tiny scale y", FountainText("<scale x=\"1\" y=\"1e-17\"/><colors/>")},
        {"scale without values", FountainText("<scale/><colors/>")},
        {"no fountain", FillText("fountain", "1", "<colors/>")},
    };
    for (const Refused& r : refused) EXPECT_EQ(nullptr, ReadFill(r.text)) << r.what;
}

// atof reads "nan" and "NaN" (the text a NaN is written as) as NaN; as a key it would break the
// order of the stops, and as an opacity or midpoint it would pass the clamps.
TEST(FillInfoTest, StopNumbersThatAreNaNReadAsAbsent) {
    // The NaN position counts as absent and becomes 0, so rgb(1) takes that place first and the
    // later stop with an explicit 0 is dropped, which leaves three stops. The NaN opacity and
    // midpoint fall back to 1 and 0.5.
    std::unique_ptr<FillInfo> info = ReadFill(FountainText(
        "<colors><color position=\"nan\">rgb(1)</color><color position=\"0.5\">rgb(2)</color>"
        "<color position=\"1\" opacity=\"NaN\" midpoint=\"-nan\">rgb(3)</color>"
        "<color position=\"0\">rgb(4)</color></colors>"));
    ASSERT_NE(nullptr, info);
    const FountainFillInfo& fountain = *info->AsFountainFill();
    ASSERT_EQ(3u, fountain.colorStops.size());
    EXPECT_EQ(L"1", Wide(fountain.colorStops.at(0).colors.at(L"rgb")));
    EXPECT_EQ(L"2", Wide(fountain.colorStops.at(0.5).colors.at(L"rgb")));
    const FountainFillInfo::ColorStop& end = fountain.colorStops.at(1);
    EXPECT_EQ(1.0, end.opacity);
    EXPECT_EQ(0.5, end.midpoint);
    // Writing the result again shows that no NaN was kept in a field this test does not look at.
    const std::string written = WriteFill(*info);
    EXPECT_EQ(std::string::npos, written.find("NaN")) << written;
}
