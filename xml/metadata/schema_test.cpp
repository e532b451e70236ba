/*
 * Checks the descriptors of both schemas against a table written out by hand. A row gives the
 * expected prefix, local name, URI and serializer class, with a maker of a sample value. One loop
 * compares these with the descriptor, makes the serializer through its factory and sends the
 * sample through a new container. The expected URIs of the library's own namespaces are built from
 * the exported host, so the test also holds for a build that sets another host.
 */
#include "xml/metadata/schema.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/metadata_test_support.h"
#include "xml/metadata/namespaces.h"

namespace {

using WString = WexoPlatform::WexoStringW;
namespace CT = Metadata::ComplexTypes;
namespace DT = Metadata::DataType;

// Joins at run time what the macro in namespaces.cpp joins at compile time. The path needs its
// leading slash: "/pvt/metadata/1.0/" follows the host directly.
std::string Own(const char* path) {
    return std::string("http://") + Metadata::kNamespaceHost + path;
}

// The expected side of one descriptor. Its fields are filled in order by brace initialisation, so
// moving a field means changing the rows as well.
struct Row {
    // Points at the exported constant itself, so the checks read the descriptor that callers use
    // and not a copy.
    const Metadata::Property::Def* def;
    // Prefix and local name joined by a colon, for instance "dc:creator" for Author.
    const char* qualifiedName;
    // Owns its text because Own returns a temporary; a char pointer into that would dangle once
    // the row was built.
    std::string uri;
    // A pointer, since type_info cannot be copied; the object it points to lives until the program
    // ends.
    const std::type_info* type;
    // A value of the type the property carries.
    std::function<WexoUtils::Any()> sample;

    template <class V>
    static std::function<WexoUtils::Any()> Of() {
        // Builds a new value at each call. V() value-initialises, so an int is 0, a bool is false
        // and a vector is empty. The Any then holds exactly the type V, which the round trip
        // relies on.
        return [] { return WexoUtils::Any(V()); };
    }
};

// Takes all 58 descriptors, 24 of the container and 34 of the native format, through the same
// checks. The checks are EXPECT and not ASSERT, so a wrong row is reported and the loop still goes
// on to the rest.
TEST(MetadataSchemaTest, EveryDescriptor) {
    // A new descriptor needs a row added by hand, as nothing compares the table with the schema
    // and a missing row would pass unnoticed. Expected values are spelled out and not read from
    // the schema, so that a change to a written name or URI fails here.
    const Row rows[] = {
        {&ZipContainerSchema::Metadata::Title, "dc:title", "http://purl.org/dc/elements/1.1/",
         &typeid(DT::AltLangStringArray), Row::Of<MultiLanguageString>()},
        {&ZipContainerSchema::Metadata::Description, "dc:description",
         "http://purl.org/dc/elements/1.1/", &typeid(DT::AltLangStringArray),
         Row::Of<MultiLanguageString>()},
        {&ZipContainerSchema::Metadata::Author, "dc:creator", "http://purl.org/dc/elements/1.1/",
         &typeid(DT::OrderedStringArray), Row::Of<std::vector<WString>>()},
        {&ZipContainerSchema::Metadata::LastAuthor, "wexo:LastAuthor", Own("/tpk/metadata/1.0/"),
         &typeid(DT::String), Row::Of<WString>()},
        {&ZipContainerSchema::Metadata::Subject, "wexo:Subject", Own("/tpk/metadata/1.0/"),
         &typeid(DT::AltLangStringArray), Row::Of<MultiLanguageString>()},
        {&ZipContainerSchema::Metadata::Copyright, "dc:rights", "http://purl.org/dc/elements/1.1/",
         &typeid(DT::AltLangStringArray), Row::Of<MultiLanguageString>()},
        {&ZipContainerSchema::Metadata::Revision, "wexo:Revision", Own("/tpk/metadata/1.0/"),
         &typeid(DT::Int), Row::Of<int>()},
        {&ZipContainerSchema::Metadata::Keywords, "wexo:Keywords", Own("/tpk/metadata/1.0/"),
         &typeid(DT::AltLangStringArray), Row::Of<MultiLanguageString>()},
        {&ZipContainerSchema::Metadata::Notes, "wexo:Notes", Own("/tpk/metadata/1.0/"),
         &typeid(DT::AltLangStringArray), Row::Of<MultiLanguageString>()},
        {&ZipContainerSchema::Metadata::Language, "wexo:Language", Own("/tpk/metadata/1.0/"),
         &typeid(DT::Int), Row::Of<int>()},
        {&ZipContainerSchema::Metadata::Identifier, "dc:identifier",
         "http://purl.org/dc/elements/1.1/", &typeid(DT::Guid), Row::Of<WexoUtils::Guid>()},
        {&ZipContainerSchema::Metadata::DocumentID, "xmpMM:DocumentID",
         "http://ns.adobe.com/xap/1.0/mm/", &typeid(DT::Guid), Row::Of<WexoUtils::Guid>()},
        {&ZipContainerSchema::Metadata::InstanceID, "xmpMM:InstanceID",
         "http://ns.adobe.com/xap/1.0/mm/", &typeid(DT::Guid), Row::Of<WexoUtils::Guid>()},
        {&ZipContainerSchema::Metadata::CreatorTool, "xmp:CreatorTool",
         "http://ns.adobe.com/xap/1.0/", &typeid(DT::String), Row::Of<WString>()},
        {&ZipContainerSchema::Metadata::CreateDate, "xmp:CreateDate",
         "http://ns.adobe.com/xap/1.0/", &typeid(DT::Date), Row::Of<WexoUtils::Time>()},
        {&ZipContainerSchema::Metadata::ModifyDate, "xmp:ModifyDate",
         "http://ns.adobe.com/xap/1.0/", &typeid(DT::Date), Row::Of<WexoUtils::Time>()},
        {&ZipContainerSchema::Metadata::MetadataDate, "xmp:MetadataDate",
         "http://ns.adobe.com/xap/1.0/", &typeid(DT::Date), Row::Of<WexoUtils::Time>()},
        {&ZipContainerSchema::Metadata::Rating, "xmp:Rating", "http://ns.adobe.com/xap/1.0/",
         &typeid(DT::Double), Row::Of<double>()},
        {&ZipContainerSchema::Metadata::Format, "dc:format", "http://purl.org/dc/elements/1.1/",
         &typeid(DT::String), Row::Of<WString>()},
        {&ZipContainerSchema::Metadata::SubFormat, "wexo:SubFormat", Own("/tpk/metadata/1.0/"),
         &typeid(DT::String), Row::Of<WString>()},
        {&ZipContainerSchema::Metadata::Version, "wexo:Version", Own("/tpk/metadata/1.0/"),
         &typeid(DT::String), Row::Of<WString>()},
        {&ZipContainerSchema::Metadata::DerivedFrom, "wexo:DerivedFrom", Own("/tpk/metadata/1.0/"),
         &typeid(DT::OrderedGuidArray), Row::Of<std::vector<WexoUtils::Guid>>()},
        {&ZipContainerSchema::Metadata::ContentVersion, "wexo:ContentVersion",
         Own("/tpk/metadata/1.0/"), &typeid(DT::String), Row::Of<WString>()},
        {&ZipContainerSchema::Metadata::OpenMetadata, "wexo:OpenMetadata",
         Own("/tpk/metadata/1.0/"), &typeid(DT::UnorderedOMPArray),
         Row::Of<std::vector<ZipContainerSchema::OpenMetadataProperty>>()},
        {&PvxSchema::Metadata::CoreVersion, "pvx:CoreVersion", Own("/pvx/metadata/1.0/"),
         &typeid(DT::Int), Row::Of<int>()},
        {&PvxSchema::Metadata::BuildNumber, "pvx:BuildNumber", Own("/pvx/metadata/1.0/"),
         &typeid(DT::Int), Row::Of<int>()},
        {&PvxSchema::Metadata::AppVersion, "pvx:AppVersion", Own("/pvx/metadata/1.0/"),
         &typeid(DT::Int), Row::Of<int>()},
        {&PvxSchema::Metadata::Locale, "pvx:Locale", Own("/pvx/metadata/1.0/"), &typeid(DT::Int),
         Row::Of<int>()},
        {&PvxSchema::Metadata::Platform, "pvx:Platform", Own("/pvx/metadata/1.0/"),
         &typeid(DT::Int), Row::Of<int>()},
        {&PvxSchema::Metadata::ProductId, "pvx:ProductId", Own("/pvx/metadata/1.0/"),
         &typeid(DT::Int), Row::Of<int>()},
        {&PvxSchema::Metadata::ProductName, "pvx:ProductName", Own("/pvx/metadata/1.0/"),
         &typeid(DT::String), Row::Of<WString>()},
        {&PvxSchema::Metadata::ClipRect, "pvx:ClipRect", Own("/pvx/metadata/1.0/"),
         &typeid(DT::CgiRect), Row::Of<tagRECT>()},
        {&PvxSchema::Metadata::FontsUsed, "pvxinfo:FontsUsed", Own("/pvx/metadata/1.0/fileinfo/"),
         &typeid(DT::UnorderedStringArray), Row::Of<std::vector<WString>>()},
        {&PvxSchema::Metadata::ColorSpace, "pvxinfo:ColorSpace", Own("/pvx/metadata/1.0/fileinfo/"),
         &typeid(DT::String), Row::Of<WString>()},
        {&PvxSchema::Metadata::NumLayers, "pvxinfo:NumLayers", Own("/pvx/metadata/1.0/fileinfo/"),
         &typeid(DT::Int), Row::Of<int>()},
        {&PvxSchema::Metadata::NumPages, "pvxinfo:NumPages", Own("/pvx/metadata/1.0/fileinfo/"),
         &typeid(DT::Int), Row::Of<int>()},
        {&PvxSchema::Metadata::PageWidth, "pvxinfo:PageWidth", Own("/pvx/metadata/1.0/fileinfo/"),
         &typeid(DT::Double), Row::Of<double>()},
        {&PvxSchema::Metadata::PageHeight, "pvxinfo:PageHeight", Own("/pvx/metadata/1.0/fileinfo/"),
         &typeid(DT::Double), Row::Of<double>()},
        {&PvxSchema::Metadata::PageDimensions, "pvxinfo:PageDimensions",
         Own("/pvx/metadata/1.0/fileinfo/"), &typeid(DT::String), Row::Of<WString>()},
        {&PvxSchema::Metadata::PageSizeName, "pvxinfo:PageSizeName",
         Own("/pvx/metadata/1.0/fileinfo/"), &typeid(DT::String), Row::Of<WString>()},
        {&PvxSchema::Metadata::PageOrientation, "pvxinfo:PageOrientation",
         Own("/pvx/metadata/1.0/fileinfo/"), &typeid(DT::Int), Row::Of<int>()},
        {&PvxSchema::Metadata::EmbeddedOleObjects, "pvxinfo:EmbeddedOleObjects",
         Own("/pvx/metadata/1.0/fileinfo/"), &typeid(DT::Bool), Row::Of<bool>()},
        {&PvxSchema::Metadata::ResolutionX, "pvxinfo:ResolutionX",
         Own("/pvx/metadata/1.0/fileinfo/"), &typeid(DT::Double), Row::Of<double>()},
        {&PvxSchema::Metadata::ResolutionY, "pvxinfo:ResolutionY",
         Own("/pvx/metadata/1.0/fileinfo/"), &typeid(DT::Double), Row::Of<double>()},
        {&PvxSchema::Metadata::FontsEmbedded, "pvxinfo:FontsEmbedded",
         Own("/pvx/metadata/1.0/fileinfo/"), &typeid(DT::Bool), Row::Of<bool>()},
        {&PvxSchema::Metadata::EffectInfo, "pvxinfo:Effects", Own("/pvx/metadata/1.0/fileinfo/"),
         &typeid(DT::EffectInfo), Row::Of<CT::EffectInfo>()},
        {&PvxSchema::Metadata::ObjectInfo, "pvxinfo:Objects", Own("/pvx/metadata/1.0/fileinfo/"),
         &typeid(DT::ObjectInfo), Row::Of<CT::ObjectInfo>()},
        {&PvxSchema::Metadata::CurveInfo, "pvxinfo:CurveInfo", Own("/pvx/metadata/1.0/fileinfo/"),
         &typeid(DT::CurveInfo), Row::Of<CT::CurveInfo>()},
        {&PvxSchema::Metadata::BitmapInfo, "pvxinfo:BitmapInfo", Own("/pvx/metadata/1.0/fileinfo/"),
         &typeid(DT::BitmapInfo), Row::Of<CT::BitmapInfo>()},
        {&PvxSchema::Metadata::TextInfo, "pvxinfo:TextInfo", Own("/pvx/metadata/1.0/fileinfo/"),
         &typeid(DT::TextInfo), Row::Of<CT::TextInfo>()},
        {&PvxSchema::Metadata::Styles, "pvxinfo:Styles", Own("/pvx/metadata/1.0/fileinfo/"),
         &typeid(DT::UnorderedStringArray), Row::Of<std::vector<WString>>()},
        {&PvxSchema::Metadata::FillInfo, "pvxinfo:FillInfo", Own("/pvx/metadata/1.0/fileinfo/"),
         &typeid(DT::FillInfo), Row::Of<CT::FillInfo>()},
        {&PvxSchema::Metadata::OutlineInfo, "pvxinfo:OutlineInfo",
         Own("/pvx/metadata/1.0/fileinfo/"), &typeid(DT::OutlineInfo), Row::Of<CT::OutlineInfo>()},
        {&PvxSchema::Metadata::ColorInfo, "pvxinfo:ColorInfo", Own("/pvx/metadata/1.0/fileinfo/"),
         &typeid(DT::ColorInfo), Row::Of<CT::ColorInfo>()},
        {&PvxSchema::Metadata::Template::Sided, "pvt:Sided", Own("/pvt/metadata/1.0/"),
         &typeid(DT::String), Row::Of<WString>()},
        {&PvxSchema::Metadata::Template::Folds, "pvt:Folds", Own("/pvt/metadata/1.0/"),
         &typeid(DT::String), Row::Of<WString>()},
        {&PvxSchema::Metadata::Template::Type, "pvt:Type", Own("/pvt/metadata/1.0/"),
         &typeid(DT::String), Row::Of<WString>()},
        {&PvxSchema::Metadata::Template::Industry, "pvt:Industry", Own("/pvt/metadata/1.0/"),
         &typeid(DT::String), Row::Of<WString>()},
    };
    // Taken by reference, as a copy would duplicate the URI string and the sample function.
    for (const Row& row : rows) {
        const Metadata::Property::Def& def = *row.def;
        // Follows the pointers from descriptor to name to namespace. For ClipRect that gives
        // "pvx", a colon and "ClipRect".
        const std::string name = std::string(def.name->ns->prefix) + ":" + def.name->local;
        // Adds the property's name to the failures reported up to the end of this pass; without it
        // they would show the same source line for every row.
        SCOPED_TRACE(name);
        // Catches a wrong local name as well as a name attached to a namespace with another
        // prefix.
        EXPECT_EQ(name, row.qualifiedName);
        // Needed beside the prefix check because a prefix does not identify a namespace: Wexo and
        // ContainerDescription share one. The row's side is a std::string, so text is compared and
        // not addresses.
        EXPECT_EQ(def.name->ns->uri, row.uri);
        // Compares the type_info objects and not their addresses, since one type may have more
        // than one such object when shared libraries are involved.
        EXPECT_TRUE(*def.type == *row.type);
        // The test owns the serializer, which is destroyed at the end of the pass.
        const std::unique_ptr<Metadata::DataSerializer> serializer = def.factory();
        // The reference has the base type, but typeid looks through it to the class of the object
        // that the factory made.
        const Metadata::DataSerializer& made = *serializer;  // typeid of a plain reference
        // Ties the factory to the declared type. A descriptor with the typeid of Int and the
        // Create of String would pass the comparison with the row and fail here.
        EXPECT_TRUE(typeid(made) == *def.type);
        // The carried value goes in and comes back as the same type.
        const WexoUtils::Any value = row.sample();
        // Confirms that the type in the row is one the serializer takes, even when the value is
        // empty or zero.
        EXPECT_TRUE(serializer->Accepts(value));
        // A new container for each row, so a value left by an earlier property cannot make the
        // read succeed.
        Metadata::Container container;
        // Writes at the node that FindDescription returns, then the next line reads back with the
        // descriptor alone.
        container.SetMetadata(container.FindDescription(), def, value);
        // Compares the type and not the content: an int of 0 has to come back as an int, but its
        // number is not looked at.
        EXPECT_EQ(container.GetMetadata(def).Type(), value.Type());
    }
    // Built here without the helper, so that the next check tests Own itself and not one call of
    // it against another.
    const std::string own = std::string("http://") + Metadata::kNamespaceHost;
    // Own supplies most expected URIs in the table, so a mistake in it would disturb many rows at
    // once; this line shows the cause directly.
    EXPECT_EQ(std::string(Own("/tpk/metadata/1.0/")), own + "/tpk/metadata/1.0/");
    // No descriptor uses LegacyPvx, so the loop does not reach it. The exact spelling, with a
    // capital P and no closing slash, is fixed here.
    EXPECT_EQ(std::string(Metadata::Namespaces::LegacyPvx.uri), own + "/Pvx/metadata");
}

}  // namespace
