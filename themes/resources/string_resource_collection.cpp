/*
 * Loads texts, overrides and the key map from three XML files when a collection is built, then
 * answers lookups from memory. Each file goes through a SAX parser object that collects key and
 * text pairs in an EntryState and hands them over only if the whole parse succeeds. A lookup takes
 * two steps: the section for the kind turns the caller's key into a main-list key, and the main
 * list turns that into the text. The folders must be set before construction, because the paths
 * are built only there.
 */
#include "themes/resources/string_resource_collection.h"

#include <algorithm>

#include "foundation/io/native_path.h"
#include "foundation/io/path.h"
#include "foundation/strings/string_utils.h"
#include "platform/win/file_share.h"
#include "xml/sax/xml_sax.h"

using WexoPlatform::WexoStringW;

namespace Framework::Internal {

// Returns a reference to one static string, so the host sets the folder by assigning to the
// result; collections already built do not notice a change.
WexoStringW& StringsFolder() {
    static WexoStringW folder;
    return folder;
}

WexoStringW& StringMapFolder() {
    static WexoStringW folder;
    return folder;
}

namespace {

using Text = WXmlSax::Text;
using Attributes = std::vector<WXmlSax::Attribute>;

// Equal lengths are required first, which keeps the character comparison inside both buffers; the
// parser's text has no terminator to stop at.
bool Is(Text name, const wchar_t* expected) {
    return name.GetLength() == static_cast<int32_t>(std::char_traits<wchar_t>::length(expected)) &&
           std::char_traits<wchar_t>::compare(name.GetRawUnterminatedString(), expected,
                                              static_cast<size_t>(name.GetLength())) == 0;
}

WexoStringW ToString(Text text) {
    return WexoStringW(text.GetRawUnterminatedString(), text.GetLength());
}

WexoStringW Make(const std::wstring& text) {
    return WexoStringW(text.data(), static_cast<int32_t>(text.size()));
}

// The state both file kinds share: a pending key and the text gathered since its element began.
// One entry element carries exactly one attribute, "guid", and cannot nest.
struct EntryState {
    WexoStringW key;
    std::wstring text;

    bool Start(const Attributes& attributes) {
        // A key still pending means the previous entry has not closed, so a nested entry is
        // refused here.
        if (!key.IsEmpty() || attributes.size() != 1 || !Is(attributes[0].name, L"guid"))
            return false;
        key = ToString(attributes[0].value);
        // Characters also gathers text that lies outside entries, such as line breaks between
        // elements; it is dropped here so that it cannot lead this entry's text.
        text.clear();
        return true;
    }
    bool Characters(Text chars) {
        // Appends, because a SAX parser may deliver one element's text in several pieces.
        text.append(chars.GetRawUnterminatedString(), static_cast<size_t>(chars.GetLength()));
        return true;
    }
};

class StringFileParser {
public:
    StringResourceCollection::List Parse(const WexoStringW& path) {
        WXmlSax sax;
        sax.OnStartElement = WexoUtils::Delegate<bool(
            Text, const Attributes&)>::FromMethod<&StringFileParser::StartElement>(this);
        sax.OnEndElement =
            WexoUtils::Delegate<bool(Text)>::FromMethod<&StringFileParser::EndElement>(this);
        sax.OnCharacters =
            WexoUtils::Delegate<bool(Text)>::FromMethod<&StringFileParser::Characters>(this);
        if (!sax.Parse(path.GetString())) throw StringResourceLoadException();
        return std::move(list_);
    }

private:
    bool StartElement(Text name, const Attributes& attributes) {
        // Elements with other names pass unchecked, so a wrapping root element does no harm.
        return !Is(name, L"string") || entry_.Start(attributes);
    }
    bool EndElement(Text name) {
        if (!Is(name, L"string")) return true;
        // Refusing the element makes the whole parse fail, which also discards the entries already
        // in the list.
        if (entry_.text.empty()) return false;
        list_.emplace_back(std::move(entry_.key), Make(NormalizeStringText(entry_.text)));
        // Start takes an empty key to mean that no entry is open, and a moved-from string is not
        // sure to be empty.
        entry_.key.Empty();
        entry_.text.clear();
        return true;
    }
    bool Characters(Text chars) { return entry_.Characters(chars); }

    StringResourceCollection::List list_;
    EntryState entry_;
};

class StringMapParser {
public:
    using Sections = StringResourceCollection::List[4];

    void Parse(const WexoStringW& path, Sections& sections) {
        WXmlSax sax;
        sax.OnStartElement = WexoUtils::Delegate<bool(
            Text, const Attributes&)>::FromMethod<&StringMapParser::StartElement>(this);
        sax.OnEndElement =
            WexoUtils::Delegate<bool(Text)>::FromMethod<&StringMapParser::EndElement>(this);
        sax.OnCharacters =
            WexoUtils::Delegate<bool(Text)>::FromMethod<&StringMapParser::Characters>(this);
        if (!sax.Parse(path.GetString())) throw StringResourceLoadException();
        // Handed over only after a successful parse, so a failed one leaves the caller's sections
        // as they were.
        for (int i = 0; i < 4; ++i) sections[i] = std::move(sections_[i]);
    }

private:
    bool StartElement(Text name, const Attributes& attributes) {
        return !Is(name, L"map") || entry_.Start(attributes);
    }
    bool EndElement(Text name) {
        if (Is(name, L"map")) {
            if (entry_.text.empty()) return false;
            // Kept as written, without NormalizeStringText: this text is a key and must equal a
            // guid of the string file, which is not normalised either.
            current_.emplace_back(std::move(entry_.key), Make(entry_.text));
            entry_.key.Empty();
            entry_.text.clear();
            return true;
        }
        static constexpr const wchar_t* kSections[4] = {L"string", L"caption", L"tooltipHeader",
                                                        L"tooltipBody"};
        for (int i = 0; i < 4; ++i) {
            if (!Is(name, kSections[i])) continue;
            // A section is filled when its element closes, with the entries gathered since the
            // previous section closed. A second section of the same name therefore replaces the
            // first, and entries after the last section go nowhere.
            sections_[i] = std::move(current_);
            current_.clear();
        }
        return true;
    }
    bool Characters(Text chars) { return entry_.Characters(chars); }

    Sections sections_;
    StringResourceCollection::List current_;
    EntryState entry_;
};

// Only an existing entry that is not a folder counts as an override file.
bool IsFile(const WexoStringW& path) {
    const unsigned attributes =
        SystemIO::Native::AttributesOf(SystemIO::Native::ToUtf8(path.GetString()));
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The pointer leads into the list itself, so it holds only while the list is unchanged; null means
// that the key was not found.
const WexoStringW* FindText(const StringResourceCollection::List& list, const WexoStringW& key) {
    const auto* pair =
        FindFirstByKey(list, key, [](const auto& p) -> const WexoStringW& { return p.first; });
    return pair ? &pair->second : nullptr;
}

}  // namespace

std::wstring NormalizeStringText(const std::wstring& text) {
    static const WexoUtils::String::Regex doubledSlash(L"\\\\/\\\\/");
    // Applied last, after the letter escapes. Two backslashes and an n must end as one backslash
    // and an n; halving the backslashes first would leave an escape that the loop then turns into
    // a line feed.
    static const WexoUtils::String::Regex doubledBackslash(L"\\\\\\\\");
    std::wstring result = WexoUtils::String::RegexReplace(text.c_str(), doubledSlash, L"//");
    static constexpr std::pair<wchar_t, wchar_t> kEscapes[] = {
        {L'n', L'\n'}, {L'r', L'\r'}, {L't', L'\t'}};
    for (const auto& [letter, control] : kEscapes) {
        if (result.size() < 2) break;
        std::wstring scanned;
        scanned.reserve(result.size());
        for (size_t i = 0; i < result.size(); ++i) {
            // A backslash right after another one belongs to a doubled pair, so the letter behind
            // it stays a letter.
            if (result[i] == L'\\' && i + 1 < result.size() && result[i + 1] == letter &&
                (i == 0 || result[i - 1] != L'\\')) {
                scanned += control;
                ++i;
            } else {
                scanned += result[i];
            }
        }
        result = std::move(scanned);
    }
    return WexoUtils::String::RegexReplace(result.c_str(), doubledBackslash, L"\\");
}

StringResourceCollection::StringResourceCollection() {
    WexoStringW stringFile = StringsFolder();
    SystemIO::Path::AppendComponent(stringFile, L"strings.xml");
    WexoStringW overrideFile = StringsFolder();
    SystemIO::Path::AppendComponent(overrideFile, L"override");
    SystemIO::Path::AppendComponent(overrideFile, L"strings.xml");
    WexoStringW mapFile = StringMapFolder();
    SystemIO::Path::AppendComponent(mapFile, L"strings.map.xml");

    // Each file has its own try block, so one that fails does not keep the others from loading.
    try {
        lists_.main = StringFileParser().Parse(stringFile);
    } catch (const StringResourceLoadException&) {
    }

    if (IsFile(overrideFile)) {
        try {
            // Parsed into a local list first, so a file that fails halfway has changed no text.
            List overrides = StringFileParser().Parse(overrideFile);
            // Stable, so two overrides of one key keep their file order and the later one
            // prevails.
            std::stable_sort(overrides.begin(), overrides.end(), [](const Pair& a, const Pair& b) {
                return CompareResourceKeys(a.first, b.first) < 0;
            });
            for (const Pair& pair : overrides) {
                // A binary search, which relies on the main list being ascending by key. With S1
                // and S2 in the list, an override for S1 replaces its text, while one for S3 lands
                // at the end and is skipped.
                auto it = std::partition_point(
                    lists_.main.begin(), lists_.main.end(),
                    [&](const Pair& p) { return CompareResourceKeys(p.first, pair.first) < 0; });
                if (it != lists_.main.end() && CompareResourceKeys(it->first, pair.first) == 0)
                    it->second = pair.second;
            }
        } catch (const StringResourceLoadException&) {
        }
    }

    try {
        StringMapParser().Parse(mapFile, lists_.sections);
    } catch (const StringResourceLoadException&) {
    }
}

StringResourceCollection::~StringResourceCollection() = default;

std::optional<WexoStringW> StringResourceCollection::Get(const WexoStringW& key,
                                                         std::uint32_t kind) {
    // The kind indexes the four sections directly, so 3 is the highest usable value.
    if (kind > 3) return std::nullopt;
    const WexoStringW* mainKey = FindText(lists_.sections[kind], key);
    if (!mainKey) return std::nullopt;
    const WexoStringW* text = FindText(lists_.main, *mainKey);
    if (!text) return std::nullopt;
    return *text;
}

}  // namespace Framework::Internal
