/*
 * Defines the namespaces and the structural names that metadata code shares. The library's own
 * URIs are joined at compile time from one host string, while the standard URIs and the package
 * URNs are fixed text. A name holds a pointer to its namespace, so prefix and URI are kept in one
 * place and a name leads to both.
 */
#include "xml/metadata/namespaces.h"

#ifndef WEXO_METADATA_NAMESPACE_HOST
// A build that overrides the host must supply a quoted string literal: it is joined with the
// literals beside it, which a pointer or a bare word could not be.
#define WEXO_METADATA_NAMESPACE_HOST "metadata.wexo.invalid"
#endif
// The path brings its own leading slash, as the macro puts none between host and path.
#define WEXO_OWN_URI(path) "http://" WEXO_METADATA_NAMESPACE_HOST path

namespace Metadata {

const char* const kNamespaceHost = WEXO_METADATA_NAMESPACE_HOST;

namespace Namespaces {

// The standard URIs are those the standards define (XMP: ISO 16684-1).
const XmlNS::Namespace X{"x", "adobe:ns:meta/"};
const XmlNS::Namespace Rdf{"rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#"};
const XmlNS::Namespace Xmlns{"xmlns", XmlNS::kXmlnsUri};
const XmlNS::Namespace Xml{"xml", XmlNS::kXmlUri};
const XmlNS::Namespace Dc{"dc", "http://purl.org/dc/elements/1.1/"};
const XmlNS::Namespace Xmp{"xmp", "http://ns.adobe.com/xap/1.0/"};
const XmlNS::Namespace XmpMM{"xmpMM", "http://ns.adobe.com/xap/1.0/mm/"};
const XmlNS::Namespace Cc{"cc", "http://creativecommons.org/ns#"};
const XmlNS::Namespace Wexo{"wexo", WEXO_OWN_URI("/tpk/metadata/1.0/")};
const XmlNS::Namespace Pvx{"pvx", WEXO_OWN_URI("/pvx/metadata/1.0/")};
const XmlNS::Namespace PvxInfo{"pvxinfo", WEXO_OWN_URI("/pvx/metadata/1.0/fileinfo/")};
const XmlNS::Namespace Pvt{"pvt", WEXO_OWN_URI("/pvt/metadata/1.0/")};
const XmlNS::Namespace Rect{"rect", WEXO_OWN_URI("/pvx/metadata/1.0/rect/")};
const XmlNS::Namespace InEff{"inEff", WEXO_OWN_URI("/pvx/metadata/1.0/effectInfo/")};
const XmlNS::Namespace InObj{"inObj", WEXO_OWN_URI("/pvx/metadata/1.0/objectInfo/")};
const XmlNS::Namespace InCrv{"inCrv", WEXO_OWN_URI("/pvx/metadata/1.0/curveInfo/")};
const XmlNS::Namespace InTxt{"inTxt", WEXO_OWN_URI("/pvx/metadata/1.0/textInfo/")};
const XmlNS::Namespace InFill{"inFill", WEXO_OWN_URI("/pvx/metadata/1.0/fillInfo/")};
const XmlNS::Namespace InOtl{"inOtl", WEXO_OWN_URI("/pvx/metadata/1.0/outlineInfo/")};
const XmlNS::Namespace InClr{"inClr", WEXO_OWN_URI("/pvx/metadata/1.0/colorInfo/")};
// Differs from Pvx in the capital P and in having no version and no closing slash. URIs are
// compared character by character, so the two stay separate namespaces.
const XmlNS::Namespace LegacyPvx{"legacypvx", WEXO_OWN_URI("/Pvx/metadata")};
// Shares the prefix of Wexo but not its URI, so the prefix alone does not tell the two apart. The
// URN does not depend on the host setting.
const XmlNS::Namespace ContainerDescription{"wexo", "urn:basko:namespaces:tpk:xmlns:container"};
const XmlNS::Namespace FillPackage{"", "urn:basko:namespaces:tpk:xmlns:fill"};
const XmlNS::Namespace FontPackage{"", "urn:basko:namespaces:tpk:xmlns:font"};
const XmlNS::Namespace OpenDocumentContainer{"", "urn:oasis:names:tc:opendocument:xmlns:container"};

}  // namespace Namespaces

namespace Names {

const XmlNS::QName XmpMeta{&Namespaces::X, "xmpmeta"};
const XmlNS::QName RDF{&Namespaces::Rdf, "RDF"};
const XmlNS::QName Description{&Namespaces::Rdf, "Description"};
const XmlNS::QName About{&Namespaces::Rdf, "about"};
const XmlNS::QName ID{&Namespaces::Rdf, "ID"};
const XmlNS::QName ParseType{&Namespaces::Rdf, "parseType"};
const XmlNS::QName Resource{&Namespaces::Rdf, "resource"};
const XmlNS::QName Value{&Namespaces::Rdf, "value"};
const XmlNS::QName Li{&Namespaces::Rdf, "li"};
const XmlNS::QName Bag{&Namespaces::Rdf, "Bag"};
const XmlNS::QName Seq{&Namespaces::Rdf, "Seq"};
const XmlNS::QName Alt{&Namespaces::Rdf, "Alt"};
// Comes from the reserved xml namespace, not from RDF like the names above it.
const XmlNS::QName Lang{&Namespaces::Xml, "lang"};

}  // namespace Names

}  // namespace Metadata
