#pragma once
#include "core/host_abi.h"

// The parameter bundle of one host call, handed by value to every command handler.
struct PaParams {
    void** parameters = nullptr; // parameter n is element n-1
    host::TextValue** result = nullptr;
    void** data = nullptr; // kept, not used
    int count = 0;         // parameters the command declares: nothing past them is read
};
