// Commands 10 and 14: the professional's signed assertion, and the template's with the Vitale one.

#include "assertion/commands.h"
#include "assertion/cps_assertion.h"
#include "core/host.h"
#include "core/reader_assignment.h"
#include "mica/vitale_check.h"

#include <pugixml.hpp>

#include <sstream>

namespace {

// Checks that the card the Vitale assertion names is in the Vitale reader, and answers the assertion
// written again without indentation or declaration.
std::string checkedVitaleAssertion(const std::string& assertion)
{
    pugi::xml_document document;
    document.load_string(assertion.c_str());
    const pugi::xpath_node nameId = document.select_node("Assertion/Subject/NameID[@NameQualifier='VITALE']");
    mica::verifyVitale(nameId.node().text().get(), core::readerAssignment().applied.vitale);
    std::ostringstream out;
    document.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

} // namespace

void LibKavo_AssertionCPS(PaParams params)
{
    host::answerText(params, assertion::signedOwnAssertion(host::readTextUtf8(params, 1)));
}

void LibKavo_AssertionVitale(PaParams params)
{
    std::string cps = host::readTextUtf8(params, 1);
    std::string vitale = host::readTextUtf8(params, 2);
    if (!vitale.empty())
        vitale = checkedVitaleAssertion(vitale);
    if (!cps.empty())
        cps = assertion::signedTemplateAssertion(cps);
    host::answerText(params, cps + vitale);
}
