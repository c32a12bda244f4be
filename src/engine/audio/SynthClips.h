#pragma once
#include <string>
#include <vector>

#include "engine/audio/Clip.h"

namespace sky {

// Every sound of the game is synthesised here on first use; the repository carries no recordings.
// Known names: "click", "success", "failure", "horn" (loopable), "engine" (loopable, pitch follows
// the source's pitch; the idle layer), "engine low" and "engine high" (loopable layers under load
// and near the governor, same base as "engine"), "squeal", "wind" (loopable), "thump", "impact",
// "gear" (short), "rain" (loopable), "music" (loopable, about 16 s).
class SynthClips {
public:
    static constexpr int kSampleRate = 48000;

    // The shared clip of that name, built once per process; nullptr for an unknown name.
    // Thread-safe.
    static ClipRef Get(const std::string& name);
    // Starts building every clip on background threads and returns at once; Get then only waits
    // for a clip still being built. The game calls it first thing, so the synthesis overlaps
    // opening the window. Later calls do nothing.
    static void PrewarmAsync();
    static const std::vector<std::string>& Names();
};

}  // namespace sky
