#pragma once
#include <optional>
#include <string>

namespace sky {

struct CommandLine {
    bool help = false;
    bool version = false;
    bool headless = false;
    bool demo = false;
    std::string dataDir;
    std::string scriptFile;
    std::string screenshotDir;
    std::string assetsDir;
    std::string scene = "Loading";
    std::string clock;
    long long frames = -1;       // -1: until quit
    double fixedDt = 0.0;        // 0: follow the wall clock
    double adFillRate = 1.0;
    int adLatencyMs = 300;
    double adVideoSeconds = 5.0;
    float worldScale = 1.0f;     // 0: automatic
};

// Parses argv; on a bad argument returns nullopt and sets *error to a message naming it.
std::optional<CommandLine> ParseCommandLine(int argc, char** argv, std::string* error);
const char* UsageText();

}  // namespace sky
