// First-node lookups by XPath 1.0 over a TinyXML tree. Names match literally, prefix included:
// the tree carries no namespaces, so a prefixed name test in an expression selects nothing.
#pragma once

#include "platform/export.h"

class TiXmlNode;

namespace TinyXPath {

// The first node, in document order, of the node-set that the UTF-8 expression selects with
// `node` as its context; null for a null node, a bad expression, a result that is no node-set,
// an empty set or an attribute.
WEXO_EXPORT TiXmlNode* SelectFirstNode(TiXmlNode* node, const char* expression);
WEXO_EXPORT const TiXmlNode* SelectFirstNode(const TiXmlNode* node, const char* expression);

}  // namespace TinyXPath
