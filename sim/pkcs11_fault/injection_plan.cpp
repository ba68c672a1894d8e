/*
 * Yields a function's injected answers call by call: an always-plan repeats its one answer
 * forever, while a sequence plan walks its entries once, where an empty entry means no fault for
 * that call, and then answers nothing.
 */
#include "sim/pkcs11_fault/scenario.h"

#include <utility>

namespace pkcs11_fault {

InjectionPlan InjectionPlan::always(Injection answer)
{
    InjectionPlan plan;
    plan.answers_.push_back(answer);
    plan.repeat_ = true;
    return plan;
}

InjectionPlan InjectionPlan::sequence(std::vector<std::optional<Injection>> answers)
{
    InjectionPlan plan;
    plan.answers_ = std::move(answers);
    return plan;
}

std::optional<Injection> InjectionPlan::next()
{
    if (repeat_)
        return answers_.front();
    if (used_ >= answers_.size())
        return std::nullopt;
    return answers_[used_++];
}

} // namespace pkcs11_fault
