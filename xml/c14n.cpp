#include "xml/c14n.h"

#include "xml/names.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

namespace xml {

namespace {

Declarations declarationsOf(pugi::xml_node element)
{
    Declarations declarations;
    for (const pugi::xml_attribute attribute : element.attributes()) {
        if (isNamespaceDeclaration(attribute.name()))
            declarations.emplace(attribute.name(), attribute.value());
    }
    return declarations;
}

// The library writes control characters as decimal references ("&#09;" in attribute values, a bare
// carriage return in text); canonical XML writes "&#x9;", "&#xA;" and "&#xD;". Data ampersands are
// always written "&amp;", so these sequences only ever come from the library's own escaping. The three
// references keep their length and are rewritten in place; only a carriage return makes the text longer.
void useCanonicalReferences(std::string& printed)
{
    static constexpr std::pair<std::string_view, std::string_view> kReferences[] = {
        {"&#09;", "&#x9;"}, {"&#10;", "&#xA;"}, {"&#13;", "&#xD;"}};
    for (auto at = printed.find("&#"); at != std::string::npos; at = printed.find("&#", at + 1)) {
        const std::string_view rest = std::string_view(printed).substr(at);
        for (const auto& [decimal, canonical] : kReferences)
            if (rest.starts_with(decimal))
                printed.replace(at, decimal.size(), canonical);
    }
    if (printed.find('\r') == std::string::npos)
        return;
    std::string out;
    out.reserve(printed.size() + 64);
    for (const char c : printed) {
        if (c == '\r')
            out += "&#xD;";
        else
            out += c;
    }
    printed = std::move(out);
}

// Prints straight into the text, without a stream's buffer and copy.
class StringWriter : public pugi::xml_writer {
public:
    explicit StringWriter(std::string& text) : text_(text) {}
    void write(const void* data, size_t size) override { text_.append(static_cast<const char*>(data), size); }

private:
    std::string& text_;
};

// A CDATA section is written as its text, escaped once like any other text.
void replaceByText(pugi::xml_node cdata)
{
    pugi::xml_node parent = cdata.parent();
    parent.insert_child_before(pugi::node_pcdata, cdata).set_value(cdata.value());
    parent.remove_child(cdata);
}

} // namespace

C14N::C14N(std::size_t maxNamespaceFrames) : namespaces_(maxNamespaceFrames) {}

// Whitespace-only texts are kept: a verifier reads them from the signed text like any other.
void C14N::load(std::string_view text)
{
    loadedBytes_ = text.size();
    document_.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata);
}

std::string C14N::canonicalize(const pugi::char_t* indent, unsigned int flags)
{
    treePass();
    std::string text;
    text.reserve(loadedBytes_ + loadedBytes_ / 8);
    StringWriter writer(text);
    document_.print(writer, indent, flags | pugi::format_no_empty_element_tags);
    useCanonicalReferences(text);
    return text;
}

// Depth first in document order, without recursion so that deep documents cannot exhaust the stack.
void C14N::treePass()
{
    namespaces_.clear();
    struct Open {
        pugi::xml_node element;
        bool pushed;
    };
    std::vector<Open> open;
    pugi::xml_node node = document_.first_child();
    while (node) {
        pugi::xml_node next = node.next_sibling();
        switch (node.type()) {
        case pugi::node_comment:
            node.parent().remove_child(node);
            break;
        case pugi::node_cdata:
            replaceByText(node);
            break;
        case pugi::node_element: {
            const bool pushed = enterElement(node);
            if (node.first_child()) {
                open.push_back({node, pushed});
                next = node.first_child();
            } else if (pushed) {
                namespaces_.pop();
            }
            break;
        }
        default:
            break;
        }
        while (!next && !open.empty()) {
            const Open done = open.back();
            open.pop_back();
            if (done.pushed)
                namespaces_.pop();
            next = done.element.next_sibling();
        }
        node = next;
    }
    namespaces_.clear();
}

bool C14N::enterElement(pugi::xml_node element)
{
    bool pushed = false;
    if (Declarations declared = declarationsOf(element); !declared.empty()) {
        namespaces_.push(std::move(declared));
        pushed = true;
    }
    processElement(element);
    if (Declarations rendered = declarationsOf(element); !rendered.empty()) {
        if (!pushed)
            namespaces_.push({});
        pushed = true;
        namespaces_.setRendered(std::move(rendered));
    }
    return pushed;
}

void C14N::processElement(pugi::xml_node element)
{
    for (pugi::xml_attribute attribute = element.first_attribute(); attribute;) {
        const pugi::xml_attribute next = attribute.next_attribute();
        if (isNamespaceDeclaration(attribute.name()) && isRedundant(attribute))
            element.remove_attribute(attribute);
        attribute = next;
    }
    orderAttributes(element);
}

bool C14N::isRedundant(const pugi::xml_attribute& declaration) const
{
    return isRedundantDeclaration(declaration.name(), declaration.value());
}

bool C14N::isRedundantDeclaration(const std::string& name, std::string_view value) const
{
    // The xml prefix is bound without any declaration.
    if (name == "xmlns:xml")
        return true;
    const auto rendered = namespaces_.rendered(name);
    // An empty default namespace only matters where an enclosing element wrote a non-empty one.
    if (value.empty())
        return name != "xmlns" || !rendered || rendered->empty();
    return rendered && *rendered == value;
}

const std::string* C14N::namespaceUri(std::string_view prefix) const
{
    static const std::string xmlNamespace(kXmlNamespace);
    if (prefix == "xml")
        return &xmlNamespace;
    return namespaces_.declared(declarationName(prefix));
}

// Namespace declarations first (the default one, then by prefix), then attributes by namespace URI and
// local name, attributes without a prefix first. Attributes with an undeclared prefix come last. Most
// elements already have that order and are left as they are.
void C14N::orderAttributes(pugi::xml_node element) const
{
    if (!element.first_attribute() || !element.first_attribute().next_attribute())
        return;
    struct Item {
        int rank;
        std::string_view primary; // into the attribute's name or the namespace stack
        std::string_view secondary;
        pugi::xml_attribute attribute;
    };
    // Kept between elements for its room.
    thread_local std::vector<Item> items;
    items.clear();
    for (const pugi::xml_attribute attribute : element.attributes()) {
        const std::string_view name = attribute.name();
        Item item{0, {}, {}, attribute};
        if (isNamespaceDeclaration(name)) {
            item.primary = declaredPrefix(name);
        } else if (const std::string_view prefix = prefixOf(name); prefix.empty()) {
            item.rank = 1;
            item.secondary = name;
        } else if (const std::string* uri = namespaceUri(prefix)) {
            item.rank = 1;
            item.primary = *uri;
            item.secondary = localNameOf(name);
        } else {
            item.rank = 2;
            item.primary = prefix;
            item.secondary = localNameOf(name);
        }
        items.push_back(std::move(item));
    }
    const auto before = [](const Item& a, const Item& b) {
        return std::tie(a.rank, a.primary, a.secondary) < std::tie(b.rank, b.primary, b.secondary);
    };
    if (std::is_sorted(items.begin(), items.end(), before))
        return;
    std::stable_sort(items.begin(), items.end(), before);
    std::vector<std::pair<std::string, std::string>> ordered;
    ordered.reserve(items.size());
    for (const Item& item : items)
        ordered.emplace_back(item.attribute.name(), item.attribute.value());
    element.remove_attributes();
    for (const auto& [name, value] : ordered)
        element.append_attribute(name.c_str()).set_value(value.c_str());
}

} // namespace xml
