// A SAX reader over expat in the place of the platform's: it reads a file named by a path or a
// "file:" URL and reports its events, with local names and namespace URIs, to a content handler.
// Document type declarations are refused, so no entity is declared and none is ever loaded.
#pragma once

#include "platform/export.h"
#include "platform/win/sax.h"

namespace XmlSax {

class WEXO_EXPORT Reader {
public:
    Reader() = default;
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Holds a reference to the handler (may be null: events go nowhere).
    HRESULT putContentHandler(ISAXContentHandler* handler);
    // Parses the file; a failure for a file that cannot be read, a URL of another scheme, text
    // that is not well-formed or nests deeper than Wexo::kMaxXmlDepth, a document type
    // declaration or a handler's failed result.
    HRESULT parseURL(const wchar_t* url);

private:
    ISAXContentHandler* handler_ = nullptr;
};

}  // namespace XmlSax
