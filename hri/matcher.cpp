/*
 * Walks a reply once through the reader's events, keeping a stack of frames, one per step that
 * matched an element still open, so what it holds grows with the open steps rather than the
 * document. A start event pushes frames for the matching child steps of the frames one level up. A
 * text fills their slots. An end event pops them and hands each scope a popped step opened to the
 * handler. Scopes live in one fixed array, one per Scope kind, and are reset when a step opens one
 * again, so the handler must take what it needs inside closed.
 */
#include "hri/matcher.h"

#include "xml/reader.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace hri {

namespace {

using Event = xml::Reader::Event;

class Matcher {
public:
    Matcher(std::string& reply, ScopeHandler& handler) : reply_(reply), reader_(reply, false), handler_(handler)
    {
        frames_.reserve(32);
    }

    Captures run(const Step& root)
    {
        scopes_[static_cast<std::size_t>(Scope::document)].reset();
        // The root frame sits at depth 0 with the document scope, so the top-level element (depth
        // 1) is matched against the root's children; ended never pops it because of its depth > 0
        // guard.
        frames_.push_back({&root, 0, &scopes_[static_cast<std::size_t>(Scope::document)], 0, false});
        for (;;) {
            switch (reader_.next()) {
            case Event::startElement:
                started();
                break;
            case Event::endElement:
                ended();
                break;
            case Event::text:
                textRead(true);
                break;
            case Event::cdata:
                textRead(false);
                break;
            case Event::end:
                return scopes_[static_cast<std::size_t>(Scope::document)];
            }
        }
    }

private:
    struct Frame {
        const Step* step;
        std::size_t depth; // of its element; 0 for the document
        Captures* scope;
        std::uint32_t followed; // the children steps of the first-one kind already taken
        bool texted;            // its first text is recorded
    };

    // The steps open at the reader's depth, or the parent's: the frames at the end with that depth.
    std::size_t firstAt(std::size_t depth) const
    {
        // For example, with frames at depths 0, 1, 2, 2 and depth 2, it answers 2: the two steps
        // that matched the same element.
        std::size_t first = frames_.size();
        while (first > 0 && frames_[first - 1].depth == depth)
            --first;
        return first;
    }

    void started()
    {
        const std::size_t depth = reader_.depth();
        // Only a direct child of an element that has open steps can match; anything under an
        // element no step followed is skipped before any name lookup.
        if (frames_.back().depth + 1 != depth)
            return;
        const std::uint8_t name = nameNumber(reader_.name());
        // `end` is fixed before the loop so the frames follow pushes for this element are never
        // taken as parents; indexes are used because push_back may reallocate frames_.
        const std::size_t end = frames_.size();
        // The cached attribute belongs to the element before; clearing it makes attribute() read
        // this element's value.
        attribute_.reset();
        for (std::size_t parent = firstAt(depth - 1); parent < end; ++parent) {
            const Step& step = *frames_[parent].step;
            for (std::size_t k = 0; k < step.children.size(); ++k) {
                const std::uint8_t childName = step.childNames[k];
                if (childName != kAnyElement && childName != name)
                    continue;
                const Step& child = step.children[k];
                // A first-one step is taken once per parent frame: bit k of `followed` marks it,
                // so two ns3:Date under ns3:CURMED give the first one only; `every` steps skip the
                // mark.
                if (!child.every) {
                    if (frames_[parent].followed & (1U << k))
                        continue;
                    frames_[parent].followed |= 1U << k;
                }
                follow(child, depth, frames_[parent].scope);
            }
        }
    }

    void follow(const Step& step, std::size_t depth, Captures* parentScope)
    {
        Captures* scope = parentScope;
        // Opening resets that kind's single Captures, so each ns3:ContexteMA starts with empty
        // slots, the one before having been handed over when it closed.
        if (step.opens != Scope::none) {
            scope = &scopes_[static_cast<std::size_t>(step.opens)];
            scope->reset();
        }
        // An empty Text marks the element as present even when no text ever follows.
        if (step.slot != kNoSlot)
            scope->set(step.slot, Text{});
        if (step.nameSlot != kNoSlot)
            scope->set(step.nameSlot, textAt(reader_.name()));
        if (step.attributeSlot != kNoSlot)
            scope->set(step.attributeSlot, attribute(step.attribute));
        frames_.push_back({&step, depth, scope, 0, false});
    }

    // The attribute's value decoded in place once: a second step on the element reads it again from here.
    Text attribute(std::string_view name)
    {
        // Decoding rewrites the bytes in place and shortens the size, so the same raw bytes must
        // not be decoded twice; an absent attribute caches an empty Text.
        if (attribute_ && attributeName_ == name)
            return *attribute_;
        Text value;
        if (const auto raw = reader_.attribute(name)) {
            value = textAt(*raw);
            value.size = static_cast<std::uint32_t>(xml::decodeAttribute(reply_.data() + value.offset, value.size));
        }
        attributeName_ = name;
        attribute_ = value;
        return value;
    }

    // A text counts when it is not white space alone (a CDATA section always does); the first one that
    // counts is an element's text.
    void textRead(bool plain)
    {
        const std::size_t depth = reader_.depth();
        // Only text directly inside the innermost matched element is recorded; text at other
        // depths is dropped.
        if (frames_.back().depth != depth)
            return;
        std::optional<Text> decoded;
        for (std::size_t i = firstAt(depth); i < frames_.size(); ++i) {
            Frame& frame = frames_[i];
            // `texted` keeps the first text: a later one of the same element, after a child
            // element say, does not replace it.
            if (!frame.step->text || frame.texted)
                continue;
            // Decoded at most once even when several frames record the same text, since decoding
            // is in place.
            if (!decoded)
                decoded = decodedText(plain);
            frame.scope->set(frame.step->slot, *decoded);
            frame.texted = true;
        }
    }

    // Most texts read as they are written: those are left alone.
    Text decodedText(bool plain)
    {
        const std::string_view raw = reader_.text();
        Text text = textAt(raw);
        // Plain text is rewritten only when the reader marks it not plain, a CDATA section only
        // when it holds a '\r'.
        if (plain ? !reader_.textPlain() : raw.find('\r') != std::string_view::npos)
            text.size = static_cast<std::uint32_t>(xml::decodeText(reply_.data() + text.offset, text.size, plain));
        return text;
    }

    void ended()
    {
        // After an end event the reader's depth is the parent's, so the closed element's frames
        // are one deeper.
        const std::size_t depth = reader_.depth() + 1;
        while (frames_.back().depth == depth && depth > 0) {
            const Frame frame = frames_.back();
            frames_.pop_back();
            // Frames go last-pushed first; a context's child scopes, being deeper, are handed over
            // before the context itself.
            if (frame.step->opens != Scope::none)
                handler_.closed(frame.step->opens, *frame.scope);
        }
    }

    Text textAt(std::string_view part) const
    {
        // Offset and size are 32-bit and measured from reply_'s start, so the part must lie inside
        // reply_.
        return {static_cast<std::uint32_t>(part.data() - reply_.data()), static_cast<std::uint32_t>(part.size())};
    }

    std::string& reply_;
    xml::Reader reader_;
    ScopeHandler& handler_;
    std::vector<Frame> frames_;
    // Indexed by Scope: document, completude, context, child.
    std::array<Captures, 4> scopes_{}; // by Scope
    std::optional<Text> attribute_;    // of the element just started
    std::string_view attributeName_;
};

} // namespace

Captures matchSteps(std::string& reply, const Step& root, ScopeHandler& handler)
{
    Matcher matcher(reply, handler);
    return matcher.run(root);
}

} // namespace hri
