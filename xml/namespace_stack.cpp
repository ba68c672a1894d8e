/*
 * Keeps one frame per open element in a list, each holding the declarations the source makes there
 * and those the canonical form writes there. Two indexes map each declaration name to pointers
 * into those frames. push indexes a frame's source declarations, setRendered swaps the innermost
 * frame's rendered ones, and pop unindexes both before it drops the frame. A lookup then reads
 * only the last pointer under a name, so setRendered must follow the push of the frame it
 * describes.
 */
#include "xml/namespace_stack.h"

#include <stdexcept>

namespace xml {

// The list's own bound, so a stack built with the default limit refuses a push only at that size.
std::size_t NamespaceStack::unlimited() { return std::list<Frame>().max_size(); }

void NamespaceStack::add(Index& index, const Declarations& declarations)
{
    for (const auto& [name, value] : declarations)
        index[name].push_back(&value);
}

// pop_back removes this frame's own pointer: frames leave innermost first, so the last pointer
// under each of its names belongs to it.
void NamespaceStack::remove(Index& index, const Declarations& declarations)
{
    for (const auto& [name, value] : declarations) {
        // An emptied entry stays, with its room, for the next element that declares the name.
        index.find(name)->second.pop_back();
    }
}

const std::string* NamespaceStack::innermost(const Index& index, const std::string& name)
{
    const auto found = index.find(name);
    return found == index.end() || found->second.empty() ? nullptr : found->second.back();
}

void NamespaceStack::push(Declarations declared)
{
    if (frames_.size() >= maxFrames_)
        throw std::length_error("list too long");
    // Indexed from the stored frame, not from the argument, so the pointers refer to values that
    // stay put in their list element.
    frames_.push_back({std::move(declared), {}});
    add(declaredIndex_, frames_.back().declared);
}

void NamespaceStack::pop()
{
    if (frames_.empty())
        return;
    remove(declaredIndex_, frames_.back().declared);
    remove(renderedIndex_, frames_.back().rendered);
    frames_.pop_back();
}

void NamespaceStack::clear()
{
    frames_.clear();
    declaredIndex_.clear();
    renderedIndex_.clear();
}

void NamespaceStack::setRendered(Declarations rendered)
{
    if (frames_.empty())
        return;
    // The old pointers leave the index before the map they point into is replaced.
    remove(renderedIndex_, frames_.back().rendered);
    frames_.back().rendered = std::move(rendered);
    add(renderedIndex_, frames_.back().rendered);
}

const std::string* NamespaceStack::declared(const std::string& name) const { return innermost(declaredIndex_, name); }

const std::string* NamespaceStack::rendered(const std::string& name) const { return innermost(renderedIndex_, name); }

} // namespace xml
