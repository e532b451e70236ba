// An XML document in memory: one TinyXML document, built from UTF-8 text, a file or a stream,
// written to a file or a stream, with elements found or created by a slash path. Callers edit
// `document` with TinyXML itself; its error state tells whether loading worked.
#pragma once

#include <tinyxml.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "foundation/streams/stream.h"
#include "foundation/strings/wexo_string.h"
#include "platform/export.h"

namespace Wexo {

// Text nested deeper than this many elements is refused before parsing (TinyXML recurses per
// level).
inline constexpr int kMaxXmlDepth = 1000;
// An element with more attributes (namespace declarations included) is refused before parsing:
// TinyXML compares each attribute with all before it.
inline constexpr size_t kMaxXmlAttributes = 512;

// Splits at any of the delimiters outside quoted runs (' or ", quotes kept); empty tokens are
// dropped.
WEXO_EXPORT std::vector<WexoPlatform::WexoStringT<wchar_t>> TokenizeQuoted(
    const wchar_t* text, const wchar_t* delimiters);

class WEXO_EXPORT XmlFile {
public:
    using WString = WexoPlatform::WexoStringT<wchar_t>;
    using NString = WexoPlatform::WexoStringT<char>;
    // Attribute name to value; "<>" stands for "any value".
    using Predicates = std::map<NString, NString>;

    // An empty document without declaration.
    XmlFile();
    // Parses UTF-8 text (a null text gives an empty document); errors stay in the error state.
    // Text that is not well-formed XML in UTF-8 is refused unparsed, as is one that declares or
    // uses an entity other than the predefined ones (none is ever expanded or loaded).
    explicit XmlFile(const char* text);
    // Loads a file, refused as the text is. A missing file leaves an empty document without an
    // error; one that is no readable regular file (a folder) leaves the opening error.
    explicit XmlFile(const wchar_t* path);
    virtual ~XmlFile();
    XmlFile(const XmlFile&) = delete;
    XmlFile& operator=(const XmlFile&) = delete;

    // Links the declaration version "1.0", encoding "UTF-8" as the document's last child.
    void AddDeclaration();
    // Prints the document into the file (a byte-order mark only when one was read) in TinyXML's
    // layout; an element holding text beside other nodes is written without added white space,
    // and characters XML cannot carry are written as U+FFFD.
    bool SaveFile(const wchar_t* path) const;
    // Prints the document into the stream through a temporary file that never remains.
    bool SaveToStream(WexoUtils::Stream stream) const;
    // The rest of the stream parsed as the text is, with line ends made LF; null for an empty
    // handle or a failed read.
    static std::unique_ptr<XmlFile> LoadFromStream(WexoUtils::Stream stream);

    // The element at a path such as "/a/b[@k='v']", created with the missing ones on the way;
    // null (the document untouched) for a malformed path.
    TiXmlElement* GetOrCreateElement(const wchar_t* path);
    // The first child element of that name matching every predicate, else a new last child.
    static TiXmlElement* GetOrCreateChild(TiXmlNode* node, const WString& segment);
    // The text before the first "[".
    static WString SegmentName(const WString& segment);
    static Predicates ParsePredicates(const WString& segment);

    TiXmlDocument document;

private:
    void Parse(std::string_view text, TiXmlEncoding encoding = TIXML_ENCODING_UTF8);

    bool byteOrderMark_ = false;
};

}  // namespace Wexo
