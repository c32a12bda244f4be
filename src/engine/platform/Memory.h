#pragma once
#include <cstddef>

namespace sky::memory {

// The process's resident memory as the kernel counts it, in bytes.
struct Usage {
    size_t resident = 0;  // VmRSS
    size_t peak = 0;      // VmHWM, the highest resident figure so far
    size_t anonymous = 0; // RssAnon: heap, driver buffers, thread stacks
    size_t files = 0;     // RssFile: mapped pages of the program and its libraries
    size_t shared = 0;    // RssShmem: shared memory (the X server's image of the window)
};

// Zeros where /proc is not available.
Usage Current();

// The desktop game calls this first thing, before any thread starts. Two heaps instead of one per
// thread (the GL driver alone runs a dozen workers), and buffers of 256 KiB and more always get
// their own mapping, so a freed screenshot or sound goes back to the system at once instead of
// raising glibc's threshold and settling in the heap as a hole.
void TuneAllocator();

// Gives back the free pages inside the heaps (malloc_trim): the GL driver's shader compiler
// allocates tens of megabytes while shaders build and frees them afterwards.
// Returns the bytes that left the resident set.
size_t ReleaseIdle();

// Decides when ReleaseIdle is worth it: at the first Poll (the driver has just loaded), and later
// whenever the resident set has grown by `growth` bytes since it last settled (a shader build).
// The Poll after a release only takes the settled figure, once the pages in use have come back.
// A Poll that does not release costs one read of /proc/self/status.
class IdleReleaser {
public:
    explicit IdleReleaser(size_t growth = 8u << 20) : growth_(growth) {}
    // Returns true when it released memory.
    bool Poll();
    int releases() const { return releases_; }

private:
    size_t growth_;
    size_t floor_ = 0;    // resident bytes right after the last release
    size_t settled_ = 0;  // and once the pages in use had come back
    bool settling_ = false;
    int releases_ = 0;
};

}  // namespace sky::memory
