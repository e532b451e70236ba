// The namespaces that metadata and package documents are written in, and the structural names of
// the XMP document. Lookups go by URI and local name; the prefixes are those written.
#pragma once

#include "platform/export.h"
#include "xml/tree/namespace.h"

namespace Metadata {

// The host of the library's own namespace URIs, a build setting.
WEXO_EXPORT extern const char* const kNamespaceHost;

namespace Namespaces {

WEXO_EXPORT extern const XmlNS::Namespace X;
WEXO_EXPORT extern const XmlNS::Namespace Rdf;
WEXO_EXPORT extern const XmlNS::Namespace Xmlns;
WEXO_EXPORT extern const XmlNS::Namespace Xml;
WEXO_EXPORT extern const XmlNS::Namespace Dc;
WEXO_EXPORT extern const XmlNS::Namespace Xmp;
WEXO_EXPORT extern const XmlNS::Namespace XmpMM;
WEXO_EXPORT extern const XmlNS::Namespace Cc;
WEXO_EXPORT extern const XmlNS::Namespace Wexo;
WEXO_EXPORT extern const XmlNS::Namespace Pvx;
WEXO_EXPORT extern const XmlNS::Namespace PvxInfo;
WEXO_EXPORT extern const XmlNS::Namespace Pvt;
WEXO_EXPORT extern const XmlNS::Namespace Rect;
WEXO_EXPORT extern const XmlNS::Namespace InEff;
WEXO_EXPORT extern const XmlNS::Namespace InObj;
WEXO_EXPORT extern const XmlNS::Namespace InCrv;
WEXO_EXPORT extern const XmlNS::Namespace InTxt;
WEXO_EXPORT extern const XmlNS::Namespace InFill;
WEXO_EXPORT extern const XmlNS::Namespace InOtl;
WEXO_EXPORT extern const XmlNS::Namespace InClr;
WEXO_EXPORT extern const XmlNS::Namespace LegacyPvx;
// Package formats.
WEXO_EXPORT extern const XmlNS::Namespace ContainerDescription;
WEXO_EXPORT extern const XmlNS::Namespace FillPackage;
WEXO_EXPORT extern const XmlNS::Namespace FontPackage;
WEXO_EXPORT extern const XmlNS::Namespace OpenDocumentContainer;

}  // namespace Namespaces

namespace Names {

WEXO_EXPORT extern const XmlNS::QName XmpMeta;
WEXO_EXPORT extern const XmlNS::QName RDF;
WEXO_EXPORT extern const XmlNS::QName Description;
WEXO_EXPORT extern const XmlNS::QName About;
WEXO_EXPORT extern const XmlNS::QName ID;
WEXO_EXPORT extern const XmlNS::QName ParseType;
WEXO_EXPORT extern const XmlNS::QName Resource;
WEXO_EXPORT extern const XmlNS::QName Value;
WEXO_EXPORT extern const XmlNS::QName Li;
WEXO_EXPORT extern const XmlNS::QName Bag;
WEXO_EXPORT extern const XmlNS::QName Seq;
WEXO_EXPORT extern const XmlNS::QName Alt;
WEXO_EXPORT extern const XmlNS::QName Lang;

}  // namespace Names

}  // namespace Metadata
