#pragma once
// The namespace declarations of the open elements during a canonicalisation pass: one frame per element
// that declares a namespace or keeps one in the canonical form, innermost last.

#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

namespace xml {

// Declaration name ("xmlns" or "xmlns:p") to namespace URI.
using Declarations = std::unordered_map<std::string, std::string>;

class NamespaceStack {
public:
    // The largest number of frames the list can hold.
    static std::size_t unlimited();

    explicit NamespaceStack(std::size_t maxFrames = unlimited()) : maxFrames_(maxFrames) {}

    // Throws std::length_error "list too long" when the stack already holds maxFrames frames.
    void push(Declarations declared);
    void pop();
    void clear();
    std::size_t size() const { return frames_.size(); }

    // What the innermost frame writes into the canonical form.
    void setRendered(Declarations rendered);

    // The innermost declaration of that name in the source document, or null; valid until the next change.
    const std::string* declared(const std::string& name) const;
    // The innermost declaration of that name written by an enclosing element's canonical form, or null;
    // valid until the next change.
    const std::string* rendered(const std::string& name) const;

private:
    struct Frame {
        Declarations declared;
        Declarations rendered;
    };
    // For each declaration name, its values in the open frames, innermost last: a lookup costs the same
    // however deep the document. The values stay in their frame (a list element, whose declarations never
    // move while it is open).
    using Index = std::unordered_map<std::string, std::vector<const std::string*>>;

    static void add(Index& index, const Declarations& declarations);
    static void remove(Index& index, const Declarations& declarations);
    static const std::string* innermost(const Index& index, const std::string& name);

    std::list<Frame> frames_;
    Index declaredIndex_;
    Index renderedIndex_;
    std::size_t maxFrames_;
};

} // namespace xml
