// Scripts are typed by people; a bad line must be a parse error naming the line, never a crash.
#include <cstdint>
#include <string>

#include "app/ScriptRunner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto commands = sky::ParseScript(text, &error);
    if (!commands && error.empty()) __builtin_trap();
    return 0;
}
