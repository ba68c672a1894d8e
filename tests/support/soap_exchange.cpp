/*
 * Keeps one plug-in copy per process, pulls the message out of "err:" answers and reads the
 * insurer simulator's stored answers.
 */
#include "tests/support/soap_exchange.h"

#include "tests/support/texts.h"

namespace testing_support {

const InsurerBundle& insurerBundle()
{
    static const InsurerBundle copy;
    return copy;
}

std::string errorMessage(const std::string& answer)
{
    if (!answer.starts_with("err:"))
        return answer;
    // Drops the four characters of "err:"; parseJson throws when the rest is not JSON.
    return parseJson(answer.substr(4))["message"].asString();
}

std::string insurerAnswer(const std::string& name)
{
    return readFile(sourceDir() / "sim" / "insurer" / "answers" / (name + ".xml"));
}

} // namespace testing_support
