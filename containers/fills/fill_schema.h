// The names of fill packages: the fill namespace with every element and attribute name of
// fill.xml, and the root-file kind of a fill's preview images.
#pragma once

#include "platform/export.h"
#include "xml/tree/namespace.h"

namespace FillContainerSchema {

namespace RootFileKind {
// A wide string, unlike the narrow local names of the XML vocabulary. Compare it by its text, not
// by its pointer, since an equal string read from elsewhere has another address.
inline constexpr const wchar_t* preview = L"preview";
}

// Written as the default namespace; attributes go without a prefix.
WEXO_EXPORT extern const XmlNS::Namespace FillNamespace;

namespace Names {
// These lines only declare; the storage and the XML spelling are in the source file. A new name
// needs a line in both places, and a declaration without its definition shows up only as a link
// error where the name is used.
WEXO_EXPORT extern const XmlNS::QName fill;
WEXO_EXPORT extern const XmlNS::QName version;
WEXO_EXPORT extern const XmlNS::QName type;
WEXO_EXPORT extern const XmlNS::QName tile;
WEXO_EXPORT extern const XmlNS::QName filterInfo;
WEXO_EXPORT extern const XmlNS::QName tilingInfo;
WEXO_EXPORT extern const XmlNS::QName units;
WEXO_EXPORT extern const XmlNS::QName vectorTileInfo;
WEXO_EXPORT extern const XmlNS::QName size;
WEXO_EXPORT extern const XmlNS::QName offset;
WEXO_EXPORT extern const XmlNS::QName angle;
WEXO_EXPORT extern const XmlNS::QName skew;
WEXO_EXPORT extern const XmlNS::QName rowColumnOffset;
WEXO_EXPORT extern const XmlNS::QName mirror;
WEXO_EXPORT extern const XmlNS::QName width;
WEXO_EXPORT extern const XmlNS::QName height;
WEXO_EXPORT extern const XmlNS::QName x;
WEXO_EXPORT extern const XmlNS::QName y;
WEXO_EXPORT extern const XmlNS::QName amount;
WEXO_EXPORT extern const XmlNS::QName horizontal;
WEXO_EXPORT extern const XmlNS::QName vertical;
// Stands for "media-type" in the XML, so do not derive the attribute's text from the identifier.
WEXO_EXPORT extern const XmlNS::QName mediaType;
WEXO_EXPORT extern const XmlNS::QName filter;
WEXO_EXPORT extern const XmlNS::QName name;
WEXO_EXPORT extern const XmlNS::QName crop;
// Short names such as left and right also exist in std, so code that pulls in both namespaces with
// using directives gets ambiguous lookups; qualify them with Names instead.
WEXO_EXPORT extern const XmlNS::QName left;
WEXO_EXPORT extern const XmlNS::QName right;
WEXO_EXPORT extern const XmlNS::QName top;
WEXO_EXPORT extern const XmlNS::QName bottom;
WEXO_EXPORT extern const XmlNS::QName fountain;
WEXO_EXPORT extern const XmlNS::QName scale;
WEXO_EXPORT extern const XmlNS::QName anisotropic;
WEXO_EXPORT extern const XmlNS::QName acceleration;
WEXO_EXPORT extern const XmlNS::QName spread;
WEXO_EXPORT extern const XmlNS::QName steps;
WEXO_EXPORT extern const XmlNS::QName ROP;
WEXO_EXPORT extern const XmlNS::QName colors;
WEXO_EXPORT extern const XmlNS::QName color;
WEXO_EXPORT extern const XmlNS::QName position;
WEXO_EXPORT extern const XmlNS::QName opacity;
WEXO_EXPORT extern const XmlNS::QName blend;
WEXO_EXPORT extern const XmlNS::QName midpoint;
// Keep the type and the const identical to the definition, or the two no longer declare the same
// object.
WEXO_EXPORT extern const XmlNS::QName reverse_colors;
}  // namespace Names

}  // namespace FillContainerSchema
