#pragma once
// Follows the steps of hri/steps.h through a reply read once by the strict XML reader, recording in each
// scope what its steps find and handing each scope over as it closes. Only the texts recorded are decoded,
// in place in the reply. What it holds is the open steps (a few), whatever the reply's size or depth.

#include "hri/captures.h"
#include "hri/steps.h"

#include <string>

namespace hri {

class ScopeHandler {
public:
    virtual ~ScopeHandler() = default;
    // A completude, context or child scope closes, with what it recorded.
    virtual void closed(Scope scope, const Captures& captures) = 0;
};

// Reads the whole reply; answers what the document scope recorded. Throws xml::NotWellFormed.
Captures matchSteps(std::string& reply, const Step& root, ScopeHandler& handler);

} // namespace hri
