#pragma once
// The Vitale application of a phone or contactless medium (apCV): selecting it and its data file, and
// reading that file whole with READ BINARY. No reader here: the card is reached through the function
// handed in, so that the exchanges can be scripted.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sc {

using Apdu = std::vector<std::uint8_t>;
// Sends one command and answers the card's response, status bytes included.
using Transmit = std::function<Apdu(const Apdu& command)>;

// The file's bytes. Throws std::runtime_error naming the step that failed and the card's status.
std::string readApcvFile(const Transmit& transmit);

} // namespace sc
