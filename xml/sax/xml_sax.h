// Reads a large XML file once, in order, without a tree: the user sets the callbacks it needs
// and receives the events on the calling thread. A callback answering false stops the parse.
#pragma once

#include <vector>

#include "foundation/core/delegate.h"
#include "foundation/strings/wexo_string_view.h"
#include "platform/export.h"
#include "platform/win/sax.h"

class WXmlSaxImpl;

class WEXO_EXPORT WXmlSax {
public:
    using Text = WexoPlatform::WexoStringViewT<wchar_t>;
    // Views into the reader's buffers, valid during the call only, not NUL-terminated.
    struct Attribute {
        Text name;  // the local name
        Text value;
    };

    WXmlSax();
    virtual ~WXmlSax();
    WXmlSax(const WXmlSax&) = delete;
    WXmlSax& operator=(const WXmlSax&) = delete;

    // Parses a file named by a path or a "file:" URL. False when it cannot be read, is not
    // well-formed, nests deeper than Wexo::kMaxXmlDepth, has a document type declaration, or a
    // callback answered false; callbacks may have run for what came before.
    bool Parse(const wchar_t* path);

    // Empty callbacks are not called; the event is accepted.
    WexoUtils::Delegate<bool()> OnStartDocument;
    WexoUtils::Delegate<bool()> OnEndDocument;
    WexoUtils::Delegate<bool(Text, const std::vector<Attribute>&)> OnStartElement;
    WexoUtils::Delegate<bool(Text)> OnEndElement;
    WexoUtils::Delegate<bool(Text)> OnCharacters;

private:
    WXmlSaxImpl* impl;
};

// The content handler that turns the reader's events into the owner's callbacks, by local name.
class WEXO_EXPORT WXmlSaxImpl final : public ISAXContentHandler {
public:
    explicit WXmlSaxImpl(WXmlSax* owner) : owner_(owner) {}

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return ++refCount_; }
    ULONG Release() override;
    HRESULT putDocumentLocator(ISAXLocator*) override { return S_OK; }
    HRESULT startDocument() override;
    HRESULT endDocument() override;
    HRESULT startPrefixMapping(const wchar_t*, int, const wchar_t*, int) override { return S_OK; }
    HRESULT endPrefixMapping(const wchar_t*, int) override { return S_OK; }
    HRESULT startElement(const wchar_t* namespaceUri, int namespaceUriLength,
                         const wchar_t* localName, int localNameLength, const wchar_t* qName,
                         int qNameLength, ISAXAttributes* attributes) override;
    HRESULT endElement(const wchar_t* namespaceUri, int namespaceUriLength,
                       const wchar_t* localName, int localNameLength, const wchar_t* qName,
                       int qNameLength) override;
    HRESULT characters(const wchar_t* chars, int length) override;
    HRESULT ignorableWhitespace(const wchar_t*, int) override { return S_OK; }
    HRESULT processingInstruction(const wchar_t*, int, const wchar_t*, int) override {
        return S_OK;
    }
    HRESULT skippedEntity(const wchar_t*, int) override { return S_OK; }

private:
    ~WXmlSaxImpl() = default;

    // One count, changed plainly: the handler never leaves its thread.
    ULONG refCount_ = 1;
    WXmlSax* owner_;
    std::vector<WXmlSax::Attribute> attributes_;
};
