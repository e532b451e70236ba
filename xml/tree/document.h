// A namespace-aware tree with the flag that tells whether it has changes not yet written out.
#pragma once

#include <memory>

#include "platform/export.h"
#include "xml/tree/node.h"

class TiXmlDocument;

namespace Wexo {
class XmlFile;
}

namespace XmlNS {

class WEXO_EXPORT Document {
public:
    // Takes over `root` (may be null). A document made new counts as modified.
    explicit Document(Node* root = nullptr, bool modified = true)
        : root(root), modified(modified) {}
    ~Document() { delete root; }
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // The first element child of a parsed document as an unmodified tree; empty when none.
    static std::unique_ptr<Document> FromTiXmlDocument(const TiXmlDocument& document);
    // A new file holding the XML declaration and, when there is a document, its tree. The
    // modified flag is left alone.
    static std::unique_ptr<Wexo::XmlFile> ToXmlFile(const std::unique_ptr<Document>& document);

    Node* root;
    bool modified;
};

}  // namespace XmlNS
