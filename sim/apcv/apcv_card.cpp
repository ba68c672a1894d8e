/*
 * Answers SELECT and READ BINARY commands in the ISO 7816-4 form, with a small selection state:
 * selecting the application by its identifier clears the file, selecting the file requires the
 * application, and reset clears both. Content and overrides come from the Scenario: the file
 * bytes, forced answers for either selection and for reads at given offsets, and the status words
 * for short and past-end reads. reads_ counts the READ BINARY commands that got past the checks,
 * including those given a forced answer.
 */
#include "sim/apcv/apcv_card.h"

#include <algorithm>

namespace sim::apcv {

namespace {

// The application identifier that a SELECT by name must carry exactly.
const Bytes kAid = {0xD2, 0x50, 0x00, 0x00, 0x02, 'A', 'P', 'C', 'V'};

Bytes status(std::uint8_t sw1, std::uint8_t sw2) { return {sw1, sw2}; }

const Bytes kOk = status(0x90, 0x00);

} // namespace

void ApcvCard::reset()
{
    applicationSelected_ = false;
    fileSelected_ = false;
}

Bytes ApcvCard::answer(const Bytes& command)
{
    // The four header bytes are checked in turn: a shorter command gives 67 00, a class other than
    // 00 gives 6E 00, and an unknown instruction gives 6D 00.
    if (command.size() < 4)
        return status(0x67, 0x00);
    if (command[0] != 0x00)
        return status(0x6E, 0x00);
    switch (command[1]) {
    case 0xA4:
        return select(command);
    case 0xB0:
        return readBinary(command);
    default:
        return status(0x6D, 0x00);
    }
}

// The answer to a right selection: the scenario's, else 90 00 after the control information when the
// card gives it and P2 asks for it (P2 0C asks for none).
Bytes ApcvCard::selected(const Bytes& command, const std::optional<Bytes>& forced, const Bytes& information) const
{
    if (forced)
        return *forced;
    Bytes response;
    // P2 00 gives the control information followed by 90 00, while P2 0C, or a scenario with
    // fileControlInformation off, gives only 90 00.
    if (scenario_.fileControlInformation && (command[3] & 0x0C) != 0x0C)
        response = information;
    response.insert(response.end(), kOk.begin(), kOk.end());
    return response;
}

Bytes ApcvCard::select(const Bytes& command)
{
    // Selection by name needs Lc equal to the identifier's length, followed by exactly its bytes
    // and no Le, which makes 14 bytes in all. Any other name clears both selections and answers 6A
    // 82.
    if (command[2] == 0x04) {
        const bool ours = command.size() == 5 + kAid.size() && command[4] == kAid.size() &&
                          std::equal(kAid.begin(), kAid.end(), command.begin() + 5);
        applicationSelected_ = ours;
        fileSelected_ = false;
        if (!ours)
            return status(0x6A, 0x82);
        // FCI: the application's name.
        Bytes information{0x6F, static_cast<std::uint8_t>(kAid.size() + 2), 0x84,
                          static_cast<std::uint8_t>(kAid.size())};
        // The outer length is the identifier's length plus 2, counting tag 84 and its length byte.
        information.insert(information.end(), kAid.begin(), kAid.end());
        return selected(command, scenario_.selectApplication, information);
    }
    if (command[2] == 0x02) {
        // The application's one data file.
        fileSelected_ = applicationSelected_;
        if (!applicationSelected_)
            return status(0x6A, 0x82);
        // FCP: the file's size and a transparent file's descriptor.
        const auto size = scenario_.file.size();
        // The size is written high byte first, so a 300-byte file gives 01 2C.
        const Bytes information{
            0x62, 0x07, 0x80, 0x02, static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size & 0xFF),
            0x82, 0x01, 0x01};
        return selected(command, scenario_.selectFile, information);
    }
    // Any P1 other than 04 or 02 is answered 6A 86.
    return status(0x6A, 0x86);
}

Bytes ApcvCard::readBinary(const Bytes& command)
{
    if (command.size() != 5)
        return status(0x67, 0x00);
    if (command[2] & 0x80)
        return status(0x6A, 0x81); // no short file identifiers here
    if (!fileSelected_)
        return status(0x69, 0x86);
    ++reads_;
    // The offset is P1:P2, so P1 01 with P2 00 reads from byte 256.
    const unsigned offset = (static_cast<unsigned>(command[2]) << 8) | command[3];
    // An Le of 0 asks for 256 bytes.
    const unsigned expected = command[4] == 0 ? 256 : command[4];
    for (auto& forced : scenario_.reads) {
        // The first entry whose offset matches, whose expected length is unset or equal, and whose
        // countdown.take() answers true gives its response instead of the file.
        if (forced.offset == offset && (!forced.expected || *forced.expected == expected) && forced.countdown.take())
            return forced.response;
    }
    const std::string& file = scenario_.file;
    if (offset >= file.size())
        return scenario_.pastEndStatus;
    // A 300-byte file read at offset 256 with Le 0 expects 256 bytes, gets the remaining 44, and
    // ends with shortReadStatus instead of 90 00.
    const std::size_t length = std::min<std::size_t>(expected, file.size() - offset);
    Bytes response(file.begin() + offset, file.begin() + offset + static_cast<std::ptrdiff_t>(length));
    const Bytes& end = length < expected ? scenario_.shortReadStatus : kOk;
    response.insert(response.end(), end.begin(), end.end());
    return response;
}

} // namespace sim::apcv
