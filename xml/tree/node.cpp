#include "xml/tree/node.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace XmlNS {

namespace {

// Asks for the cache lines of an object about to be read. A TinyXML tree is converted node by
// node, each allocated apart and mostly out of cache by then: fetching the next node while the
// current one is worked on hides most of the wait.
template <size_t kSize>
void Prefetch(const void* object) {
    const char* bytes = static_cast<const char*>(object);
    for (size_t at = 0; at < kSize; at += 64) __builtin_prefetch(bytes + at);
}

// Whether the text holds exactly the `length` bytes at `bytes`: lengths first, which tell most
// names and URIs apart without reading them.
bool Holds(const String& text, const char* bytes, size_t length) {
    return static_cast<size_t>(text.GetLength()) == length &&
           std::memcmp(text.GetString(), bytes, length) == 0;
}

std::string_view View(const String& text) {
    return std::string_view(text.GetString(), static_cast<size_t>(text.GetLength()));
}

// Unsigned bytes, a shorter text first on a common beginning (as string_view compares).
int CompareBytes(std::string_view a, std::string_view b) {
    if (const int c = a.compare(b)) return c < 0 ? -1 : 1;
    return 0;
}

// The order of attribute names: by URI when both have a declaration, else by declaration
// address (null first), then by local name.
bool NameLess(const NamespaceDecl* ns, std::string_view local, const NamespaceDecl* otherNs,
              std::string_view otherLocal) noexcept {
    if (ns && otherNs) {
        if (const int c = CompareBytes(View(ns->uri), View(otherNs->uri))) return c < 0;
    } else if (ns != otherNs) {
        return std::less<const NamespaceDecl*>()(ns, otherNs);
    }
    return CompareBytes(local, otherLocal) < 0;
}

// The non-empty pieces of a name between ':' characters, as views of it; false when there are
// more than two.
bool SplitInTwo(std::string_view name, std::string_view (&pieces)[2], size_t& count) {
    count = 0;
    for (size_t start = 0; start <= name.size();) {
        const size_t colon = std::min(name.find(':', start), name.size());
        if (colon > start) {
            if (count == 2) return false;
            pieces[count++] = name.substr(start, colon - start);
        }
        start = colon + 1;
    }
    return true;
}

// "prefix:local", or the local name alone when either is empty, into a text whose room can be
// kept from one name to the next.
const std::string& QualifiedName(std::string& into, const NamespaceDecl* ns, const String& local) {
    into.clear();
    if (ns && !ns->prefix.IsEmpty()) {
        into.append(ns->prefix.GetString(), static_cast<size_t>(ns->prefix.GetLength()));
        if (!local.IsEmpty()) into += ':';
    }
    into.append(local.GetString(), static_cast<size_t>(local.GetLength()));
    return into;
}

}  // namespace

bool Node::IsLocalName(const String& name) {
    const auto* p = reinterpret_cast<const unsigned char*>(name.GetString());
    auto letter = [](unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; };
    if (!letter(*p)) return false;
    for (++p; *p; ++p)
        if (!letter(*p) && !std::isdigit(*p) && *p != '-' && *p != '.') return false;
    return true;
}

bool AttributeKey::operator<(const AttributeKey& other) const noexcept {
    return NameLess(ns, View(local), other.ns, View(other.local));
}

bool operator<(const AttributeKey& key, const AttributeName& name) noexcept {
    return NameLess(key.ns, View(key.local), name.ns, name.local);
}

bool operator<(const AttributeName& name, const AttributeKey& key) noexcept {
    return NameLess(name.ns, name.local, key.ns, View(key.local));
}

Node::Node(Node* parent, const QName& name) : parent(parent) {
    if (name.ns) ns = FindOrDeclareNamespace(*name.ns);
    localName = ConstantText(name.local);
}

Node::Node(Node* parent) : parent(parent) {}

Node::~Node() {
    Clear();
    for (NamespaceDecl* decl : namespaces) delete decl;
}

namespace {

// A name to test many nodes against, its lengths measured once.
struct NameMatch {
    explicit NameMatch(const QName& name)
        : valid(name.ns && name.ns->uri && name.local),
          local(valid ? name.local : ""),
          uri(valid ? name.ns->uri : "") {}

    bool operator()(const Node& node) const {
        return valid && node.ns && Holds(node.localName, local.data(), local.size()) &&
               Holds(node.ns->uri, uri.data(), uri.size());
    }

    bool valid;
    std::string_view local;
    std::string_view uri;
};

Node* FindMatch(Node& node, const NameMatch& match, bool recursive) {
    if (match(node)) return &node;
    for (Node* child : node.children) {
        if (!recursive) {
            if (match(*child)) return child;
        } else if (Node* hit = FindMatch(*child, match, true)) {
            return hit;
        }
    }
    return nullptr;
}

// The local name as a text to look up (null as empty).
std::string_view LocalText(const QName& name) {
    return name.local ? std::string_view(name.local) : std::string_view();
}

// Adds a declaration not yet in scope under a prefix none of the node's own has.
const NamespaceDecl* Declare(Node& node, std::unique_ptr<NamespaceDecl> decl) {
    node.MakeUniquePrefix(*decl);
    node.namespaces.push_back(decl.get());
    return decl.release();
}

constexpr std::string_view kXmlUriText(kXmlUri);
constexpr std::string_view kXmlnsUriText(kXmlnsUri);

}  // namespace

bool Node::HasName(const QName& name) const { return NameMatch(name)(*this); }

const NamespaceDecl* Node::FindNamespaceByUri(const char* uri) const {
    if (!uri) return nullptr;
    const std::string_view text(uri);
    if (text == kXmlUriText) return &BuiltinXmlDecl();
    if (text == kXmlnsUriText) return &BuiltinXmlnsDecl();
    const size_t length = text.size();
    for (const Node* node = this; node; node = node->parent)
        for (const NamespaceDecl* decl : node->namespaces)
            if (Holds(decl->uri, uri, length)) return decl;
    return nullptr;
}

const NamespaceDecl* Node::FindNamespaceByPrefix(const char* prefix, bool ancestors) const {
    if (!prefix) return nullptr;
    const size_t length = std::strlen(prefix);
    if (Holds(BuiltinXmlDecl().prefix, prefix, length)) return &BuiltinXmlDecl();
    if (Holds(BuiltinXmlnsDecl().prefix, prefix, length)) return &BuiltinXmlnsDecl();
    for (const Node* node = this; node; node = ancestors ? node->parent : nullptr)
        for (const NamespaceDecl* decl : node->namespaces)
            if (Holds(decl->prefix, prefix, length)) return decl;
    return nullptr;
}

std::pair<const NamespaceDecl*, String> Node::ResolveQualifiedName(const char* name) const {
    if (!name) name = "";
    std::string_view pieces[2];
    size_t count = 0;
    if (!SplitInTwo(name, pieces, count) || count == 0) return {nullptr, String(name)};
    const auto text = [](std::string_view piece) {
        return String(piece.data(), static_cast<int32_t>(piece.size()));
    };
    if (count == 1) return {FindNamespaceByPrefix("", true), text(pieces[0])};
    return {FindNamespaceByPrefix(text(pieces[0]), true), text(pieces[1])};
}

Node* Node::FindElement(const QName& name, bool recursive) {
    return FindMatch(*this, NameMatch(name), recursive);
}

const char* Node::GetAttribute(const QName& name) const {
    if (attributes.empty()) return nullptr;
    const NamespaceDecl* decl = FindNamespaceByUri(name.ns ? name.ns->uri : nullptr);
    if (!decl) return nullptr;
    auto it = attributes.find(AttributeName{decl, LocalText(name)});
    return it == attributes.end() ? nullptr : it->second.GetString();
}

String Node::GetQualifiedName(const NamespaceDecl* ns, const String& local) {
    std::string name;
    QualifiedName(name, ns, local);
    return String(name.data(), static_cast<int32_t>(name.size()));
}

String Node::GetQualifiedName() const { return GetQualifiedName(ns, localName); }

bool Node::IsNamespaceUsed(const NamespaceDecl& decl) const {
    if (ns && ns->uri == decl.uri) return true;
    for (const auto& [key, value] : attributes)
        if (key.ns && key.ns->uri == decl.uri) return true;
    return std::any_of(children.begin(), children.end(),
                       [&decl](const Node* child) { return child->IsNamespaceUsed(decl); });
}

void Node::SetText(const char* value) { text = value ? value : ""; }

void Node::SetText(String value) { text = std::move(value); }

Node* Node::AddChild(const QName& name, const char* value) {
    auto child = std::make_unique<Node>(this, name);
    if (value) child->text = value;
    children.push_back(child.get());
    return child.release();
}

void Node::SetAttribute(const QName& name, const char* value) {
    const NamespaceDecl* decl = name.ns ? FindOrDeclareNamespace(*name.ns) : nullptr;
    if (!value) value = "";
    if (auto it = attributes.find(AttributeName{decl, LocalText(name)}); it != attributes.end())
        it->second = value;
    else
        attributes.emplace(AttributeKey{decl, ConstantText(name.local)}, String(value));
}

bool Node::RemoveAttribute(const QName& name) {
    const NamespaceDecl* decl = name.ns ? FindOrDeclareNamespace(*name.ns) : nullptr;
    auto it = attributes.find(AttributeName{decl, LocalText(name)});
    if (it == attributes.end()) return false;
    attributes.erase(it);
    return true;
}

const NamespaceDecl* Node::FindOrDeclareNamespace(const Namespace& record) {
    // Most names are in scope: the declaration is made only when one must be added.
    if (!record.uri) return FindOrDeclareNamespace(NamespaceDecl(record));
    if (const NamespaceDecl* found = FindNamespaceByUri(record.uri)) return found;
    return Declare(*this, std::make_unique<NamespaceDecl>(record));
}

const NamespaceDecl* Node::FindOrDeclareNamespace(const NamespaceDecl& decl) {
    if (const NamespaceDecl* found = FindNamespaceByUri(decl.uri)) return found;
    return Declare(*this, std::make_unique<NamespaceDecl>(decl));
}

void Node::MakeUniquePrefix(NamespaceDecl& decl) const {
    const String asked = decl.prefix;
    for (int counter = 1;; ++counter) {
        const NamespaceDecl* bound = FindNamespaceByPrefix(decl.prefix, false);
        if (!bound || bound->uri == decl.uri) return;
        decl.prefix = asked.IsEmpty() ? String("ns") : asked;
        decl.prefix.AppendFormat("%d", counter);
    }
}

void Node::ClearChildren() {
    for (Node* child : children) delete child;
    children.clear();
}

void Node::Clear() {
    ClearChildren();
    attributes.clear();
    std::erase_if(namespaces, [this](NamespaceDecl* decl) {
        if (decl == ns) return false;
        delete decl;
        return true;
    });
}

void Node::DropUnusedNamespaces() {
    std::erase_if(namespaces, [this](NamespaceDecl* decl) {
        if (IsNamespaceUsed(*decl)) return false;
        delete decl;
        return true;
    });
    for (Node* child : children) child->DropUnusedNamespaces();
}

Node* Node::Clone(Node* newParent, Node* host) const {
    auto copy = std::make_unique<Node>(newParent);
    copy->localName = localName;
    copy->text = text;
    for (const NamespaceDecl* decl : namespaces) copy->FindOrDeclareNamespace(*decl);
    if (ns) {
        copy->ns = copy->FindNamespaceByUri(ns->uri);
        if (!copy->ns) copy->ns = (host ? host : copy.get())->FindOrDeclareNamespace(*ns);
    }
    for (const Node* child : children) child->Clone(copy.get(), host);
    for (const auto& [key, value] : attributes) {
        const NamespaceDecl* decl = key.ns ? copy->FindNamespaceByUri(key.ns->uri) : nullptr;
        copy->attributes.emplace(AttributeKey{decl, key.local}, value);
    }
    if (newParent) newParent->children.push_back(copy.get());
    return copy.release();
}

namespace {

// Names recur throughout a document, as do short values ("en", "true"): a text seen lately is
// kept once and shared by every node that holds it (texts are copy-on-write), instead of being
// allocated for each element and attribute; whether it is an XML name is found when first asked.
// One slot per hash, which a colliding text takes over, keeps the cache small whatever the text.
class SharedTexts {
public:
    class Entry {
    public:
        explicit Entry(std::string_view source)
            : text(source.data(), static_cast<int32_t>(source.size())) {}

        bool IsName() const {
            if (name_ < 0) name_ = Node::IsLocalName(text) ? 1 : 0;
            return name_ > 0;
        }

        const String text;

    private:
        mutable signed char name_ = -1;
    };

    // The entry holding the text, valid until the next call. It is built in its slot, so that no
    // string is moved on the way (each move counts the empty text's block up and down).
    const Entry& Get(std::string_view text) {
        std::optional<Entry>& slot = text.size() > kLongest ? long_ : slots_[Hash(text) % kSlots];
        if (!slot || View(slot->text) != text) slot.emplace(text);
        return *slot;
    }

private:
    static constexpr size_t kLongest = 48;
    static constexpr size_t kSlots = 251;

    static size_t Hash(std::string_view text) {
        size_t hash = 14695981039346656037u;
        for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
        return hash;
    }

    // Filled as texts come, so that converting a small tree costs no more than its own texts.
    std::optional<Entry> slots_[kSlots];
    std::optional<Entry> long_;
};

// The declarations in scope while one TinyXML tree is converted, by prefix and by URI, so that a
// name resolves in constant time however many declarations the text makes. What the converted
// nodes do not declare is asked of the nodes above the conversion's root.
class ConversionScope {
public:
    explicit ConversionScope(const Node* outside) : outside_(outside) {}

    // As Node::FindNamespaceByPrefix with the ancestors.
    const NamespaceDecl* ByPrefix(std::string_view prefix) const {
        if (View(BuiltinXmlDecl().prefix) == prefix) return &BuiltinXmlDecl();
        if (View(BuiltinXmlnsDecl().prefix) == prefix) return &BuiltinXmlnsDecl();
        if (auto it = byPrefix_.find(prefix); it != byPrefix_.end()) return it->second.back().decl;
        if (!outside_) return nullptr;
        return outside_->FindNamespaceByPrefix(
            String(prefix.data(), static_cast<int32_t>(prefix.size())), true);
    }
    // As Node::FindNamespaceByUri.
    const NamespaceDecl* ByUri(const String& uri) const {
        if (uri == kXmlUri) return &BuiltinXmlDecl();
        if (uri == kXmlnsUri) return &BuiltinXmlnsDecl();
        if (auto it = byUri_.find(View(uri)); it != byUri_.end()) return it->second.back().decl;
        return outside_ ? outside_->FindNamespaceByUri(uri) : nullptr;
    }
    // As Node::ResolveQualifiedName, with the local name a view of `name`.
    std::pair<const NamespaceDecl*, std::string_view> Resolve(std::string_view name) const {
        std::string_view pieces[2];
        size_t count = 0;
        if (!SplitInTwo(name, pieces, count) || count == 0) return {nullptr, name};
        if (count == 1) return {ByPrefix(std::string_view()), pieces[0]};
        return {ByPrefix(pieces[0]), pieces[1]};
    }

    // The declaration an element of that prefix's declaration takes: the first in scope of its
    // URI. Asked for every element, so answers are kept until the declarations in scope change.
    const NamespaceDecl* FirstOfUri(const NamespaceDecl* decl) {
        if (decl == lastDecl_) return lastFirst_;
        lastDecl_ = decl;
        lastFirst_ = ByUri(decl->uri);
        return lastFirst_;
    }

    // The node's own declarations come into scope; the first of a prefix or URI wins.
    void Enter(const Node& node) {
        if (node.namespaces.empty()) return;
        lastDecl_ = nullptr;
        for (const NamespaceDecl* decl : node.namespaces) {
            Push(byPrefix_, decl->prefix, decl, node);
            Push(byUri_, decl->uri, decl, node);
        }
    }
    void Leave(const Node& node) {
        if (node.namespaces.empty()) return;
        lastDecl_ = nullptr;
        for (const NamespaceDecl* decl : node.namespaces) {
            Pop(byPrefix_, decl->prefix, decl);
            Pop(byUri_, decl->uri, decl);
        }
    }

    SharedTexts texts;
    // Converted children not yet handed to their parent.
    std::vector<std::unique_ptr<Node>> pending;

private:
    struct Binding {
        const NamespaceDecl* decl;
        const Node* owner;
    };
    using Map = std::unordered_map<std::string_view, std::vector<Binding>>;

    static void Push(Map& map, const String& key, const NamespaceDecl* decl, const Node& node) {
        std::vector<Binding>& stack = map[View(key)];
        // An earlier declaration of the same node already answers for the key.
        if (stack.empty() || stack.back().owner != &node) stack.push_back({decl, &node});
    }
    static void Pop(Map& map, const String& key, const NamespaceDecl* decl) {
        auto it = map.find(View(key));
        if (it == map.end() || it->second.back().decl != decl) return;
        it->second.pop_back();
        if (it->second.empty()) map.erase(it);
    }

    const Node* outside_;
    Map byPrefix_, byUri_;
    const NamespaceDecl* lastDecl_ = nullptr;
    const NamespaceDecl* lastFirst_ = nullptr;
};

// Whether the name's first piece between ':' is "xmlns".
bool IsDeclaration(std::string_view name) {
    name.remove_prefix(std::min(name.find_first_not_of(':'), name.size()));
    return name.starts_with("xmlns") && (name.size() == 5 || name[5] == ':');
}

// Null for a child whose local name is no XML name: it is not taken into the tree. The root is
// converted whatever its name, which its callers check.
std::unique_ptr<Node> Convert(const TiXmlElement* element, Node* parent, ConversionScope& scope,
                              bool root) {
    // The attributes and children are read next; siblings are fetched in the walk below.
    if (const TiXmlAttribute* first = element->FirstAttribute())
        Prefetch<sizeof(TiXmlAttribute)>(first);
    if (const TiXmlNode* first = element->FirstChild()) Prefetch<sizeof(TiXmlElement)>(first);
    auto node = std::make_unique<Node>(parent);
    // Declarations first, so that every other name resolves against all of the element's own.
    // (The first piece of a declaration's name between ':' is always "xmlns".)
    bool plain = false;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        if (!IsDeclaration(a->NameTStr())) {
            plain = true;
            continue;
        }
        std::string_view pieces[2];
        size_t count = 0;
        const bool prefixed = SplitInTwo(a->NameTStr(), pieces, count) && count == 2;
        const String prefix =
            prefixed ? String(pieces[1].data(), static_cast<int32_t>(pieces[1].size())) : String();
        // Namespaces in XML allows no empty URI for a prefix; written back, it would make the
        // text unreadable.
        if (prefixed && (!Node::IsLocalName(prefix) || !*a->Value())) continue;
        node->namespaces.push_back(new NamespaceDecl(prefix.GetString(), a->Value()));
    }
    scope.Enter(*node);
    const auto [decl, local] = scope.Resolve(element->ValueStr());
    const SharedTexts::Entry& name = scope.texts.Get(local);
    if (!root && !name.IsName()) {
        scope.Leave(*node);
        return nullptr;
    }
    node->localName = name.text;
    for (const TiXmlAttribute* a = plain ? element->FirstAttribute() : nullptr; a; a = a->Next()) {
        if (IsDeclaration(a->NameTStr())) continue;
        const auto [attributeDecl, attributeLocal] = scope.Resolve(a->NameTStr());
        const SharedTexts::Entry& attributeName = scope.texts.Get(attributeLocal);
        if (!attributeName.IsName()) continue;
        AttributeKey key{attributeDecl, attributeName.text};
        // The key holds its name before the value is looked up, which may reuse the entry.
        node->attributes.emplace(std::move(key), scope.texts.Get(a->ValueStr()).text);
    }
    node->ns = decl ? scope.FirstOfUri(decl) : nullptr;
    // The children wait on the scope's stack, so that the node's list is allocated once at its
    // size in a single walk of the TinyXML siblings.
    const size_t waiting = scope.pending.size();
    for (const TiXmlNode* child = element->FirstChild(); child; child = child->NextSibling()) {
        if (const TiXmlNode* next = child->NextSibling()) Prefetch<sizeof(TiXmlElement)>(next);
        const TiXmlElement* childElement = child->ToElement();
        if (!childElement) continue;
        if (std::unique_ptr<Node> converted = Convert(childElement, node.get(), scope, false))
            scope.pending.push_back(std::move(converted));
    }
    node->children.reserve(scope.pending.size() - waiting);
    for (size_t i = waiting; i < scope.pending.size(); ++i)
        node->children.push_back(scope.pending[i].release());
    scope.pending.resize(waiting);
    scope.Leave(*node);
    if (const TiXmlNode* first = element->FirstChild(); first && first->ToText()) {
        const std::string& value = first->ValueStr();
        node->text.SetString(value.data(), static_cast<int32_t>(value.size()));
    }
    return node;
}

}  // namespace

std::unique_ptr<Node> Node::FromTiXmlElement(const TiXmlElement* element, Node* parent) {
    ConversionScope scope(parent);
    return Convert(element, parent, scope, true);
}

namespace {

TiXmlElement* ToElement(const Node& node, std::string& name) {
    auto element = std::make_unique<TiXmlElement>(QualifiedName(name, node.ns, node.localName));
    for (const auto& [key, value] : node.attributes)
        element->SetAttribute(QualifiedName(name, key.ns, key.local).c_str(), value.GetString());
    for (const NamespaceDecl* decl : node.namespaces) {
        name.assign("xmlns");
        if (!decl->prefix.IsEmpty()) {
            name += ':';
            name.append(decl->prefix.GetString(), static_cast<size_t>(decl->prefix.GetLength()));
        }
        element->SetAttribute(name.c_str(), decl->uri.GetString());
    }
    if (node.children.empty()) {
        if (!node.text.IsEmpty()) element->LinkEndChild(new TiXmlText(node.text.GetString()));
    } else {
        for (const Node* child : node.children) element->LinkEndChild(ToElement(*child, name));
    }
    return element.release();
}

}  // namespace

TiXmlElement* Node::ToTiXmlElement() const {
    std::string name;
    return ToElement(*this, name);
}

}  // namespace XmlNS
