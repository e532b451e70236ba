// The evaluator is libxml2's: the TinyXML document that holds the node is mirrored as a libxml2
// tree without namespaces, each mirror node's _private pointing back at its TinyXML node. The
// mirror is linked by hand: libxml2's own linking merges adjacent texts and frees one of them,
// which would leave a pointer into freed memory and a text XPath no longer counts.
#include "xml/xpath/tiny_xpath.h"

#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <tinyxml.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace TinyXPath {

namespace {

const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

struct DocFree {
    void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
struct ContextFree {
    void operator()(xmlXPathContextPtr context) const { xmlXPathFreeContext(context); }
};
struct ObjectFree {
    void operator()(xmlXPathObjectPtr object) const { xmlXPathFreeObject(object); }
};

void Quiet(void*, xmlErrorPtr) {}

// A processing instruction reads as unknown markup "?target data?".
xmlNodePtr MirrorInstruction(xmlDocPtr doc, const std::string& markup) {
    if (markup.size() < 3 || markup.front() != '?' || markup.back() != '?') return nullptr;
    const std::string body = markup.substr(1, markup.size() - 2);
    const size_t end = body.find_first_of(" \t\n\r");
    const std::string target = body.substr(0, end);
    if (target.empty()) return nullptr;
    const size_t data = end == std::string::npos ? end : body.find_first_not_of(" \t\n\r", end);
    return xmlNewDocPI(doc, X(target.c_str()),
                       data == std::string::npos ? nullptr : X(body.c_str() + data));
}

// Appends without merging texts, unlike xmlAddChild. A document starts like a node, so its
// children and last fields are reached the same way.
void Link(xmlNodePtr parent, xmlNodePtr child) {
    child->parent = parent;
    if (parent->last) {
        child->prev = parent->last;
        parent->last->next = child;
    } else {
        parent->children = child;
    }
    parent->last = child;
}

// The mirror of one node, not yet linked; null for kinds XPath does not see (declarations and
// other unknown markup).
xmlNodePtr MirrorOne(xmlDocPtr doc, const TiXmlNode* node) {
    xmlNodePtr mirror = nullptr;
    if (const TiXmlElement* element = node->ToElement()) {
        mirror = xmlNewDocNode(doc, nullptr, X(element->Value()), nullptr);
        for (const TiXmlAttribute* a = element->FirstAttribute(); mirror && a; a = a->Next())
            xmlNewProp(mirror, X(a->Name()), X(a->Value()));
    } else if (const TiXmlText* text = node->ToText()) {
        mirror = text->CDATA() ? xmlNewCDataBlock(doc, X(text->Value()),
                                                  static_cast<int>(text->ValueTStr().size()))
                               : xmlNewDocText(doc, X(text->Value()));
    } else if (node->ToComment()) {
        mirror = xmlNewDocComment(doc, X(node->Value()));
    } else if (node->ToUnknown()) {
        mirror = MirrorInstruction(doc, node->ValueStr());
    }
    if (mirror) mirror->_private = const_cast<TiXmlNode*>(node);
    return mirror;
}

// Mirrors the tree under `top` (a document or a detached element) and answers the document
// and the mirror of `target`; the walk keeps its own stack, so depth costs no recursion.
std::pair<std::unique_ptr<xmlDoc, DocFree>, xmlNodePtr> Mirror(const TiXmlNode* top,
                                                               const TiXmlNode* target) {
    std::unique_ptr<xmlDoc, DocFree> doc(xmlNewDoc(X("1.0")));
    if (!doc) return {nullptr, nullptr};
    xmlNodePtr found = nullptr;
    std::vector<std::pair<const TiXmlNode*, xmlNodePtr>> pending;
    if (top->ToDocument()) {
        doc->_private = const_cast<TiXmlNode*>(top);
        if (top == target) found = reinterpret_cast<xmlNodePtr>(doc.get());
        for (const TiXmlNode* child = top->LastChild(); child; child = child->PreviousSibling())
            pending.emplace_back(child, reinterpret_cast<xmlNodePtr>(doc.get()));
    } else {
        pending.emplace_back(top, reinterpret_cast<xmlNodePtr>(doc.get()));
    }
    while (!pending.empty()) {
        auto [node, parent] = pending.back();
        pending.pop_back();
        xmlNodePtr mirror = MirrorOne(doc.get(), node);
        if (!mirror) continue;
        Link(parent, mirror);
        if (node == target) found = mirror;
        for (const TiXmlNode* child = node->LastChild(); child; child = child->PreviousSibling())
            pending.emplace_back(child, mirror);
    }
    return {std::move(doc), found};
}

}  // namespace

const TiXmlNode* SelectFirstNode(const TiXmlNode* node, const char* expression) {
    if (!node || !expression) return nullptr;
    xmlInitParser();
    const TiXmlNode* top = node;
    while (top->Parent()) top = top->Parent();
    auto [doc, context] = Mirror(top, node);
    if (!doc || !context) return nullptr;

    std::unique_ptr<xmlXPathContext, ContextFree> xpath(xmlXPathNewContext(doc.get()));
    if (!xpath) return nullptr;
    xpath->node = context;
    // Errors of bad expressions go nowhere instead of to standard error.
    xpath->error = &Quiet;
    std::unique_ptr<xmlXPathObject, ObjectFree> result(
        xmlXPathEvalExpression(X(expression), xpath.get()));
    if (!result || result->type != XPATH_NODESET || !result->nodesetval ||
        result->nodesetval->nodeNr == 0)
        return nullptr;
    xmlXPathNodeSetSort(result->nodesetval);
    const xmlNodePtr first = result->nodesetval->nodeTab[0];
    if (first->type == XML_ATTRIBUTE_NODE || first->type == XML_NAMESPACE_DECL) return nullptr;
    return static_cast<const TiXmlNode*>(first->_private);
}

TiXmlNode* SelectFirstNode(TiXmlNode* node, const char* expression) {
    return const_cast<TiXmlNode*>(SelectFirstNode(static_cast<const TiXmlNode*>(node), expression));
}

}  // namespace TinyXPath
