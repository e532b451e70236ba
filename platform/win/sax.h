// SAX content-handler interfaces: the events a SAX reader reports, with names and texts as
// wide characters with lengths (not NUL-terminated), valid only during the call.
#pragma once

#include "platform/win/com.h"

// The reader's position in its input; readers here hand none over.
struct ISAXLocator;

// {1545cdfa-9e4e-4497-a8a4-2bf7d0112c44}
inline constexpr IID IID_ISAXContentHandler = {
    0x1545cdfa, 0x9e4e, 0x4497, {0xa8, 0xa4, 0x2b, 0xf7, 0xd0, 0x11, 0x2c, 0x44}};

// The attributes of one start tag, by index in the reader's order.
struct ISAXAttributes {
    virtual HRESULT getLength(int* length) = 0;
    virtual HRESULT getURI(int index, const wchar_t** uri, int* uriLength) = 0;
    virtual HRESULT getLocalName(int index, const wchar_t** localName, int* localNameLength) = 0;
    virtual HRESULT getQName(int index, const wchar_t** qName, int* qNameLength) = 0;
    virtual HRESULT getValue(int index, const wchar_t** value, int* valueLength) = 0;

protected:
    ~ISAXAttributes() = default;
};

// A failed result from any event makes the reader abandon the parse.
struct ISAXContentHandler : IUnknown {
    virtual HRESULT putDocumentLocator(ISAXLocator* locator) = 0;
    virtual HRESULT startDocument() = 0;
    virtual HRESULT endDocument() = 0;
    virtual HRESULT startPrefixMapping(const wchar_t* prefix, int prefixLength, const wchar_t* uri,
                                       int uriLength) = 0;
    virtual HRESULT endPrefixMapping(const wchar_t* prefix, int prefixLength) = 0;
    virtual HRESULT startElement(const wchar_t* namespaceUri, int namespaceUriLength,
                                 const wchar_t* localName, int localNameLength,
                                 const wchar_t* qName, int qNameLength,
                                 ISAXAttributes* attributes) = 0;
    virtual HRESULT endElement(const wchar_t* namespaceUri, int namespaceUriLength,
                               const wchar_t* localName, int localNameLength, const wchar_t* qName,
                               int qNameLength) = 0;
    virtual HRESULT characters(const wchar_t* chars, int length) = 0;
    virtual HRESULT ignorableWhitespace(const wchar_t* chars, int length) = 0;
    virtual HRESULT processingInstruction(const wchar_t* target, int targetLength,
                                          const wchar_t* data, int dataLength) = 0;
    virtual HRESULT skippedEntity(const wchar_t* name, int nameLength) = 0;

protected:
    ~ISAXContentHandler() = default;
};
