// The keeper's request parser on any bytes: it must never crash, and what it accepts must be a
// request the game could have sent, which then compares against any record file.

#include "platform/keeperrequest.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const Keeper::Request request = Keeper::parseRequest(input);
    if (request.refusal != Keeper::Refusal::None)
        return 0;
    const bool wellFormed = !request.score.empty() && request.score.size() <= Keeper::maxScoreDigits
            && request.name.size() <= Keeper::maxNameBytes && Keeper::isAcceptedName(request.name)
            && input == request.score + "\n" + request.name + "\n";
    if (!wellFormed)
        std::abort();
    for (const char c : request.name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            std::abort();
    }
    // The same bytes as a record file on disk.
    Keeper::beats(input, request.score);
    return 0;
}
