/*
 * Passes the reader's events on to the callbacks of a WXmlSax. Parse lends the handler to a reader
 * made for that call, and the handler looks up the owner's callback at each event. An unset
 * callback accepts; an answer of false becomes E_FAIL, which makes the reader stop and Parse
 * return false.
 */
#include "xml/sax/xml_sax.h"

#include "xml/sax/sax_reader.h"

namespace {

HRESULT Answer(bool accepted) { return accepted ? S_OK : E_FAIL; }

}  // namespace

WXmlSax::WXmlSax() : impl(new WXmlSaxImpl(this)) {}

// Drops the reference the handler was constructed with. A reader's own reference is gone by the
// time Parse returns.
WXmlSax::~WXmlSax() { impl->Release(); }

bool WXmlSax::Parse(const wchar_t* path) {
    XmlSax::Reader reader;
    reader.putContentHandler(impl);
    return SUCCEEDED(reader.parseURL(path));
}

HRESULT WXmlSaxImpl::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (riid == IID_ISAXContentHandler || riid == IID_IUnknown) {
        *object = static_cast<ISAXContentHandler*>(this);
        // The caller receives a counted reference and must release it.
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG WXmlSaxImpl::Release() {
    // The count is copied first because the object may be gone when it is returned.
    const ULONG left = --refCount_;
    if (left == 0) delete this;
    return left;
}

HRESULT WXmlSaxImpl::startDocument() {
    return owner_->OnStartDocument ? Answer(owner_->OnStartDocument()) : S_OK;
}

HRESULT WXmlSaxImpl::endDocument() {
    return owner_->OnEndDocument ? Answer(owner_->OnEndDocument()) : S_OK;
}

HRESULT WXmlSaxImpl::startElement(const wchar_t*, int, const wchar_t* localName,
                                  int localNameLength, const wchar_t*, int,
                                  ISAXAttributes* attributes) {
    if (!owner_->OnStartElement) return S_OK;
    // Keeps its capacity between elements. The old views are stale by now, as the reader has
    // reused its buffers.
    attributes_.clear();
    int count = 0;
    if (attributes && SUCCEEDED(attributes->getLength(&count))) {
        attributes_.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            WXmlSax::Attribute entry;
            const wchar_t* text = nullptr;
            int length = 0;
            // If a name or value cannot be fetched, that part of the entry stays as constructed
            // and the attribute is still listed.
            if (SUCCEEDED(attributes->getLocalName(i, &text, &length)))
                entry.name = WXmlSax::Text(text, length);
            if (SUCCEEDED(attributes->getValue(i, &text, &length)))
                entry.value = WXmlSax::Text(text, length);
            attributes_.push_back(entry);
        }
    }
    return Answer(owner_->OnStartElement(WXmlSax::Text(localName, localNameLength), attributes_));
}

HRESULT WXmlSaxImpl::endElement(const wchar_t*, int, const wchar_t* localName, int localNameLength,
                                const wchar_t*, int) {
    return owner_->OnEndElement
               ? Answer(owner_->OnEndElement(WXmlSax::Text(localName, localNameLength)))
               : S_OK;
}

HRESULT WXmlSaxImpl::characters(const wchar_t* chars, int length) {
    return owner_->OnCharacters ? Answer(owner_->OnCharacters(WXmlSax::Text(chars, length))) : S_OK;
}
