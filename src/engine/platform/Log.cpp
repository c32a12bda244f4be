/*
 * Writes each diagnostic line to standard error unless quieted, and copies it to the innermost
 * active capture. One mutex covers both steps, so captured order matches printed order. Captures
 * nest through a stack of line buffers and must end in reverse order of creation.
 */
#include "engine/platform/Log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace sky {
namespace {
std::mutex g_mutex;
LogCapture* g_capture = nullptr;
std::vector<std::string>* g_lines = nullptr;
bool g_quiet = false;
struct CaptureStore {
    std::vector<std::string> lines;
};
}  // namespace

void SetLogQuiet(bool quiet) { g_quiet = quiet; }

std::string Abbreviate(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    // text[cut] is the first byte dropped, in range because the text is longer than maxBytes. With
    // "aé" (3 bytes) and a limit of 2, it is a continuation byte, so cut falls to 1.
    size_t cut = maxBytes;
    // Back up over continuation bytes to the start of the character that would be split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "... (" + std::to_string(text.size()) + " bytes in all)";
}

void Log(std::string_view whole) {
    std::string cut;
    if (whole.size() > kMaxLogLine) cut = Abbreviate(whole, kMaxLogLine);
    // An abbreviated line always carries its suffix, so an empty cut means the line fitted.
    const std::string_view line = cut.empty() ? whole : std::string_view(cut);
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_quiet) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    }
    if (g_capture && g_lines) g_lines->emplace_back(line);
}

// One capture at a time is active; nested captures restore the outer one when they end.
static std::vector<std::vector<std::string>*> g_stack;

LogCapture::LogCapture() {
    std::lock_guard<std::mutex> lock(g_mutex);
    previous_ = g_capture;
    // The outermost capture pushes null, which its destructor restores.
    g_stack.push_back(g_lines);
    g_lines = new std::vector<std::string>();
    g_capture = this;
}

LogCapture::~LogCapture() {
    std::lock_guard<std::mutex> lock(g_mutex);
    delete g_lines;
    g_lines = g_stack.back();
    g_stack.pop_back();
    g_capture = previous_;
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_lines ? *g_lines : std::vector<std::string>{};
}

bool LogCapture::Contains(std::string_view fragment) const { return Count(fragment) > 0; }

// Counts matching lines, not occurrences, searching a copy after the lock is released.
int LogCapture::Count(std::string_view fragment) const {
    auto all = lines();
    return static_cast<int>(std::count_if(all.begin(), all.end(), [&](const std::string& l) {
        return l.find(fragment) != std::string::npos;
    }));
}

void LogCapture::Clear() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_lines) g_lines->clear();
}

}  // namespace sky
