// The store file is whatever is on disk after a crash, a full disk or a curious player. Opening
// it must give a usable store (moving a bad file aside), and a save must then work.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"

namespace fs = std::filesystem;

namespace {
const fs::path& Folder() {
    static fs::path dir = [] {
        // Reproducing a crash wants to see why: SKYBUS_FUZZ_VERBOSE=1 fuzz_prefs CRASH-FILE.
        sky::SetLogQuiet(!std::getenv("SKYBUS_FUZZ_VERBOSE"));
        // Memory-backed when there is one: the target writes a database for every input.
        std::string base = fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string tmpl = base + "/skybus-fuzz-prefs-XXXXXX";
        if (!mkdtemp(tmpl.data())) __builtin_trap();
        return fs::path(tmpl);
    }();
    return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path& dir = Folder();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) fs::remove_all(entry.path(), ec);
    fs::path file = dir / sky::kPreferenceFileName;
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    {
        sky::PreferenceStore store(file);
        if (!store.IsPersistent()) __builtin_trap();  // a bad file is moved aside, not fatal
        // Read whatever came in under a few of the game's keys with every type.
        (void)store.GetInt("Curreny");
        (void)store.GetFloat("SoundVolume");
        (void)store.GetString("LastRewardTime");
        store.SetInt("Curreny", store.GetInt("Curreny") + 1);
        store.SetString("fuzz", std::string(reinterpret_cast<const char*>(data), size > 64 ? 64 : size));
        if (!store.Save()) __builtin_trap();
    }
    // What was saved must come back.
    sky::PreferenceStore again(file);
    if (!again.IsPersistent() || !again.HasKey("fuzz")) __builtin_trap();
    return 0;
}
