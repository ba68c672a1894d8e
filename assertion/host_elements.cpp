#include "assertion/host_elements.h"

#include "xml/names.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace assertion {

namespace {

constexpr std::string_view kSchemaInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";

// The namespace bound to a declaration name ("xmlns:p") at an element, or null when none is.
const char* boundNamespace(pugi::xml_node element, const std::string& declaration)
{
    for (; element.type() == pugi::node_element; element = element.parent())
        if (const pugi::xml_attribute found = element.attribute(declaration.c_str()))
            return found.value();
    return nullptr;
}

// The prefixes that names inside a subtree (and the types its xsi:type attributes name) use without the
// subtree declaring them.
class PrefixWalker : private pugi::xml_tree_walker {
public:
    static std::set<std::string> prefixesFromOutside(pugi::xml_node top)
    {
        PrefixWalker walker;
        walker.visit(top, -1);
        top.traverse(walker);
        return std::move(walker.prefixes_);
    }

private:
    bool for_each(pugi::xml_node& node) override
    {
        if (node.type() == pugi::node_element)
            visit(node, depth());
        return true;
    }

    void visit(const pugi::xml_node& element, int depth)
    {
        while (!declared_.empty() && declared_.back().first >= depth) {
            const auto inScope = inScope_.find(declared_.back().second);
            if (--inScope->second == 0)
                inScope_.erase(inScope);
            declared_.pop_back();
        }
        for (const pugi::xml_attribute attribute : element.attributes()) {
            if (!xml::isNamespaceDeclaration(attribute.name()))
                continue;
            const std::string_view prefix = xml::declaredPrefix(attribute.name());
            declared_.emplace_back(depth, prefix);
            ++inScope_[prefix];
        }
        use(element.name());
        for (const pugi::xml_attribute attribute : element.attributes()) {
            if (xml::isNamespaceDeclaration(attribute.name()))
                continue;
            use(attribute.name());
            if (isSchemaType(element, attribute))
                use(attribute.value());
        }
    }

    // An xsi:type names its type by a qualified name in its value ("xs:string"), whose prefix the copy
    // needs as much as the prefixes of its names.
    static bool isSchemaType(const pugi::xml_node& element, const pugi::xml_attribute& attribute)
    {
        const std::string_view name = attribute.name();
        const std::string_view prefix = xml::prefixOf(name);
        if (prefix.empty() || xml::localNameOf(name) != "type")
            return false;
        const char* uri = boundNamespace(element, xml::declarationName(prefix));
        return uri && std::string_view(uri) == kSchemaInstanceNamespace;
    }

    void use(std::string_view name)
    {
        const std::string_view prefix = xml::prefixOf(name);
        if (prefix.empty() || prefix == "xml")
            return;
        if (!inScope_.contains(prefix))
            prefixes_.emplace(prefix);
    }

    // A prefix looked up without making a text of it.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    // Declarations of the open elements, innermost last, with the depth of their element; and how many of
    // them bind each prefix, so that a name's prefix is looked up at once however many are open.
    std::vector<std::pair<int, std::string_view>> declared_;
    std::unordered_map<std::string_view, int, Hash, std::equal_to<>> inScope_;
    std::set<std::string> prefixes_;
};

// A copy of a host node; an element keeps the namespaces its names need from the host's elements around it.
pugi::xml_node appendCopy(pugi::xml_node parent, const pugi::xml_node& source)
{
    pugi::xml_node copy = parent.append_copy(source);
    if (source.type() != pugi::node_element)
        return copy;
    const std::set<std::string> prefixes = PrefixWalker::prefixesFromOutside(source);
    for (auto prefix = prefixes.rbegin(); prefix != prefixes.rend(); ++prefix) {
        const std::string declaration = xml::declarationName(*prefix);
        const char* uri = boundNamespace(source.parent(), declaration);
        const char* already = boundNamespace(parent, declaration);
        if (uri && !(already && std::string_view(already) == uri))
            copy.prepend_attribute(declaration.c_str()).set_value(uri);
    }
    return copy;
}

} // namespace

void mergeHostElements(pugi::xml_node assertion, const std::string& hostText)
{
    pugi::xml_document host;
    host.load_buffer(hostText.data(), hostText.size());
    // The first child of each name, as the merge goes: looking each name up among the children would make
    // the merge quadratic in the host's elements.
    std::unordered_map<std::string_view, pugi::xml_node> firstOfName;
    for (const pugi::xml_node child : assertion.children())
        if (*child.name())
            firstOfName.try_emplace(child.name(), child);
    for (const pugi::xml_node element : host.child("Assertion").children()) {
        if (element.type() != pugi::node_element)
            continue;
        if (const auto existing = firstOfName.find(element.name()); existing != firstOfName.end()) {
            for (const pugi::xml_node child : element.children())
                appendCopy(existing->second, child);
        } else {
            const pugi::xml_node copy = appendCopy(assertion, element);
            firstOfName.emplace(copy.name(), copy);
        }
    }
}

} // namespace assertion
