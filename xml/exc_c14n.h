#pragma once
// Exclusive canonical XML (without comments, no inclusive prefixes): an element writes only the
// namespace declarations its own name and attributes use, unless an enclosing element already wrote
// the same one; declarations made higher up move down to the elements that use them.

#include "xml/c14n.h"

#include <string_view>
#include <vector>

namespace xml {

class ExcC14N : public C14N {
public:
    using C14N::C14N;

protected:
    void processElement(pugi::xml_node element) override;

private:
    // The prefixes the element being processed uses, kept between elements for its capacity.
    std::vector<std::string_view> used_;
};

} // namespace xml
