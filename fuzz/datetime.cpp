// "LastRewardTime" is read back from the store, where anything may have been written. Whatever
// parses must print as text that parses back to an identical value ("-00:00" may come back as
// "+00:00", nothing else may change).
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/time/DateTime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = sky::DateTime::ParseRoundTrip(text);
    if (parsed) {
        std::string again = parsed->ToRoundTrip();
        if (again != text && text.substr(text.size() < 6 ? 0 : text.size() - 6) != "-00:00") __builtin_trap();
        auto second = sky::DateTime::ParseRoundTrip(again);
        if (!second || !second->Identical(*parsed)) __builtin_trap();
        // Arithmetic on a stored time must saturate, not overflow.
        (void)(*parsed - sky::DateTime());
        (void)(*parsed + sky::TimeSpan::FromDays(1e9));
        (void)(*parsed - sky::TimeSpan::FromDays(1e9));
    }
    if (auto loose = sky::DateTime::ParseIso(text)) {
        auto back = sky::DateTime::ParseRoundTrip(loose->ToRoundTrip());
        if (!back || !back->Identical(*loose)) __builtin_trap();
    }
    return 0;
}
