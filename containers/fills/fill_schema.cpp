/*
 * Defines the constants through which other code names the elements and attributes of a fill
 * document. One namespace object comes first, and every name is built from its address plus a
 * local name, so the whole vocabulary shares a single URI. Including the header matters: a
 * namespace-scope const is private to its source file unless an extern declaration is already
 * visible.
 */
#include "containers/fills/fill_schema.h"

namespace FillContainerSchema {

// XML compares namespace URIs character by character, so changing even the case of one letter here
// would stop these names from matching fill documents already written.
const XmlNS::Namespace FillNamespace{"", "urn:basko:namespaces:tpk:xmlns:fill"};

namespace Names {
const XmlNS::QName fill{&FillNamespace, "fill"};
const XmlNS::QName version{&FillNamespace, "version"};
const XmlNS::QName type{&FillNamespace, "type"};
const XmlNS::QName tile{&FillNamespace, "tile"};
const XmlNS::QName filterInfo{&FillNamespace, "filterInfo"};
const XmlNS::QName tilingInfo{&FillNamespace, "tilingInfo"};
const XmlNS::QName units{&FillNamespace, "units"};
const XmlNS::QName vectorTileInfo{&FillNamespace, "vectorTileInfo"};
const XmlNS::QName size{&FillNamespace, "size"};
const XmlNS::QName offset{&FillNamespace, "offset"};
const XmlNS::QName angle{&FillNamespace, "angle"};
const XmlNS::QName skew{&FillNamespace, "skew"};
const XmlNS::QName rowColumnOffset{&FillNamespace, "rowColumnOffset"};
const XmlNS::QName mirror{&FillNamespace, "mirror"};
const XmlNS::QName width{&FillNamespace, "width"};
const XmlNS::QName height{&FillNamespace, "height"};
const XmlNS::QName x{&FillNamespace, "x"};
const XmlNS::QName y{&FillNamespace, "y"};
const XmlNS::QName amount{&FillNamespace, "amount"};
const XmlNS::QName horizontal{&FillNamespace, "horizontal"};
const XmlNS::QName vertical{&FillNamespace, "vertical"};
// The one name whose C++ identifier differs from its XML spelling, because an identifier cannot
// contain a hyphen.
const XmlNS::QName mediaType{&FillNamespace, "media-type"};
const XmlNS::QName filter{&FillNamespace, "filter"};
const XmlNS::QName name{&FillNamespace, "name"};
const XmlNS::QName crop{&FillNamespace, "crop"};
const XmlNS::QName left{&FillNamespace, "left"};
const XmlNS::QName right{&FillNamespace, "right"};
const XmlNS::QName top{&FillNamespace, "top"};
const XmlNS::QName bottom{&FillNamespace, "bottom"};
const XmlNS::QName fountain{&FillNamespace, "fountain"};
const XmlNS::QName scale{&FillNamespace, "scale"};
const XmlNS::QName anisotropic{&FillNamespace, "anisotropic"};
const XmlNS::QName acceleration{&FillNamespace, "acceleration"};
const XmlNS::QName spread{&FillNamespace, "spread"};
const XmlNS::QName steps{&FillNamespace, "steps"};
// XML names are case-sensitive, so the capitals are part of the name.
const XmlNS::QName ROP{&FillNamespace, "ROP"};
const XmlNS::QName colors{&FillNamespace, "colors"};
const XmlNS::QName color{&FillNamespace, "color"};
const XmlNS::QName position{&FillNamespace, "position"};
const XmlNS::QName opacity{&FillNamespace, "opacity"};
const XmlNS::QName blend{&FillNamespace, "blend"};
const XmlNS::QName midpoint{&FillNamespace, "midpoint"};
// Spelled with an underscore, unlike camel-case names such as rowColumnOffset; the string must
// stay as documents have it.
const XmlNS::QName reverse_colors{&FillNamespace, "reverse_colors"};
}  // namespace Names

}  // namespace FillContainerSchema
