/*
 * Turns argv into a CommandLine in one pass from left to right and stops at the first argument it
 * cannot accept. Options that take a value pull the next argument through small helpers, which
 * also check numbers against their range. Nothing is acted on here: help and version are flags
 * like the others, and the caller decides what comes first.
 */
#include "app/CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace sky {

// The defaults quoted in this text are written by hand and have to match the initial values in
// CommandLine, such as 300 for the advert latency.
const char* UsageText() {
    return "usage: skybus [options]\n"
           "  --headless              no window and no sound device\n"
           "  --data-dir DIR          where progress is saved (default $XDG_DATA_HOME/skybus)\n"
           "  --script FILE           run a scripted session\n"
           "  --demo                  play the built-in demo session\n"
           "  --frames N              stop after N frames\n"
           "  --fixed-dt S            advance game and real time by exactly S seconds a frame\n"
           "  --screenshot-dir DIR    where screenshots go (default DATA-DIR/screenshots)\n"
           "  --ad-fill-rate F        share of advert loads that succeed, 0..1 (default 1)\n"
           "  --ad-latency-ms N       advert load time in milliseconds (default 300)\n"
           "  --ad-video-seconds S    length of a rewarded video (default 5)\n"
           "  --clock ISO-DATE-TIME   start the device clock there (e.g. 2026-12-24T09:00:00+01:00)\n"
           "  --assets DIR            the game's assets folder\n"
           "  --scene NAME            the first scene (default Loading)\n"
           "  --world-scale S         draw the world at S (0.5..1, default 1) of the window's\n"
           "                          resolution, or auto: lower while frames run slow\n"
           "  --version               print the version\n"
           "  --help                  this text\n";
}

namespace {
// Accepts a string only when all of it is one finite number: "5s" stops at the s and fails, and
// "inf" parses but is not finite. The empty string is refused first, since strtod would leave end
// on its terminator and it would pass as 0. On failure out keeps its value.
bool ParseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an older error would
    // otherwise refuse a good number.
    errno = 0;
    double v = std::strtod(s.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}
}  // namespace

// When an option is repeated, the last value wins. A null error is allowed; the message is then
// dropped.
std::optional<CommandLine> ParseCommandLine(int argc, char** argv, std::string* error) {
    CommandLine cl;
    auto fail = [&](const std::string& msg) -> std::optional<CommandLine> {
        if (error) *error = msg;
        return std::nullopt;
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Advancing i here makes the loop skip the value. The next argument is taken whatever it
        // looks like, so a negative number gets as far as the range check instead of being read as
        // an option.
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        // Both limits are inclusive. A number out of range may already be in out when this returns
        // false, so callers copy it into cl only after success.
        auto number = [&](double& out, double lo, double hi) -> bool {
            std::string v;
            if (!value(v)) return false;
            return ParseNumber(v, out) && out >= lo && out <= hi;
        };
        double n = 0;
        // Parsing goes on after --help, so an unknown option behind it is still an error.
        if (a == "--help" || a == "-h") cl.help = true;
        else if (a == "--version") cl.version = true;
        else if (a == "--headless") cl.headless = true;
        else if (a == "--demo") cl.demo = true;
        else if (a == "--data-dir") {
            // An empty value must not quietly mean the default folder, the player's real progress.
            if (!value(cl.dataDir) || cl.dataDir.empty()) return fail("--data-dir needs a folder");
        }
        else if (a == "--script") { if (!value(cl.scriptFile)) return fail("--script needs a file"); }
        else if (a == "--screenshot-dir") { if (!value(cl.screenshotDir)) return fail("--screenshot-dir needs a folder"); }
        else if (a == "--assets") { if (!value(cl.assetsDir)) return fail("--assets needs a folder"); }
        else if (a == "--scene") { if (!value(cl.scene)) return fail("--scene needs a name"); }
        else if (a == "--clock") { if (!value(cl.clock)) return fail("--clock needs a date-time"); }
        else if (a == "--frames") {
            // Up to 1e12 a double holds whole numbers exactly, so the cast loses nothing. "1e3"
            // gives 1000 frames, while "2.5" differs from its floor and is refused.
            if (!number(n, 0, 1e12) || n != std::floor(n)) return fail("--frames needs a whole number");
            cl.frames = static_cast<long long>(n);
        } else if (a == "--fixed-dt") {
            // The lower limit also keeps out 0, which in CommandLine means following the wall
            // clock.
            if (!number(n, 1e-5, 1.0)) return fail("--fixed-dt needs seconds between 0.00001 and 1");
            cl.fixedDt = n;
        } else if (a == "--ad-fill-rate") {
            if (!number(n, 0, 1)) return fail("--ad-fill-rate needs a number from 0 to 1");
            cl.adFillRate = n;
        } else if (a == "--ad-latency-ms") {
            if (!number(n, 0, 60000) || n != std::floor(n)) return fail("--ad-latency-ms needs whole milliseconds (0..60000)");
            cl.adLatencyMs = static_cast<int>(n);
        } else if (a == "--world-scale") {
            // Read as text first because auto is not a number. It is stored as 0, which no typed
            // number can produce, since those below 0.5 are refused.
            std::string v;
            if (!value(v)) return fail("--world-scale needs auto or a number from 0.5 to 1");
            if (v == "auto") cl.worldScale = 0.0f;
            else if (ParseNumber(v, n) && n >= 0.5 && n <= 1.0) cl.worldScale = static_cast<float>(n);
            else return fail("--world-scale needs auto or a number from 0.5 to 1");
        } else if (a == "--ad-video-seconds") {
            if (!number(n, 0.1, 600)) return fail("--ad-video-seconds needs seconds (0.1..600)");
            cl.adVideoSeconds = n;
        } else {
            // Stray words without dashes end up here too, as the game takes no positional
            // arguments.
            return fail("unknown option \"" + a + "\" (see --help)");
        }
    }
    return cl;
}

}  // namespace sky
