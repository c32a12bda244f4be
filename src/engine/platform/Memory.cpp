#include "engine/platform/Memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <malloc.h>

namespace sky::memory {

Usage Current() {
    Usage u;
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return u;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        size_t* field = std::strncmp(line, "VmRSS:", 6) == 0      ? &u.resident
                        : std::strncmp(line, "VmHWM:", 6) == 0    ? &u.peak
                        : std::strncmp(line, "RssAnon:", 8) == 0  ? &u.anonymous
                        : std::strncmp(line, "RssFile:", 8) == 0  ? &u.files
                        : std::strncmp(line, "RssShmem:", 9) == 0 ? &u.shared
                                                                  : nullptr;
        if (!field) continue;
        unsigned long long kb = 0;
        if (std::sscanf(std::strchr(line, ':') + 1, "%llu", &kb) == 1) *field = static_cast<size_t>(kb) * 1024;
    }
    std::fclose(f);
    return u;
}

// The tuning is glibc's; the browser's allocator has one arena and gives nothing back anyway.
void TuneAllocator() {
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 2);
    // Setting the threshold also stops glibc from raising it (and the trim threshold with it) each
    // time a large block is freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

size_t ReleaseIdle() {
    const size_t before = Current().resident;
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    const size_t after = Current().resident;
    return before > after ? before - after : 0;
}

bool IdleReleaser::Poll() {
    const size_t now = Current().resident;
    if (settling_) {
        // What the frames in between allocated again is part of the settled figure. More than
        // twice the growth on top means a shader build began meanwhile: that part still counts as
        // growth, so the next poll releases it.
        settled_ = std::min(now, floor_ + 2 * growth_);
        settling_ = false;
        return false;
    }
    if (releases_ > 0 && now <= settled_ + growth_) return false;
    ReleaseIdle();
    floor_ = Current().resident;
    settling_ = true;
    ++releases_;
    return true;
}

}  // namespace sky::memory
