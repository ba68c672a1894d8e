#include "xml/namespace_stack.h"

#include <stdexcept>

namespace xml {

namespace {

template <typename Frames, typename Member>
std::optional<std::string> innermost(const Frames& frames, Member member, const std::string& name)
{
    for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame) {
        const auto& map = (*frame).*member;
        if (const auto found = map.find(name); found != map.end())
            return found->second;
    }
    return std::nullopt;
}

} // namespace

std::size_t NamespaceStack::unlimited() { return std::list<Frame>().max_size(); }

void NamespaceStack::push(Declarations declared)
{
    if (frames_.size() >= maxFrames_)
        throw std::length_error("list too long");
    frames_.push_back({std::move(declared), {}});
}

void NamespaceStack::pop()
{
    if (!frames_.empty())
        frames_.pop_back();
}

void NamespaceStack::setRendered(Declarations rendered)
{
    if (!frames_.empty())
        frames_.back().rendered = std::move(rendered);
}

std::optional<std::string> NamespaceStack::declared(const std::string& name) const
{
    return innermost(frames_, &Frame::declared, name);
}

std::optional<std::string> NamespaceStack::rendered(const std::string& name) const
{
    return innermost(frames_, &Frame::rendered, name);
}

} // namespace xml
