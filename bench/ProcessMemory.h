/*
 * Splits a process's resident memory into categories and prints them. ParseSmaps turns the text
 * into one Mapping per address range, DriverLibraries decides by base name whose a library is,
 * Analyse adds up the mappings, and PrintBreakdown shows the sums. Sizes are held in bytes until
 * they are printed. Constructing DriverLibraries starts ldd several times, so one object can serve
 * many Analyse calls.
 */
#pragma once
// What a process keeps resident, read from /proc/PID/smaps, and which part of it the GL driver
// accounts for. The driver's share is its libraries' code and relocated data plus the code it
// compiles for shaders (anonymous executable mappings); everything else is the program's own share.
// A library is the driver's when it is part of the GL stack itself (libGL*, libglapi, libEGL*,
// *_dri.so, libLLVM*, libgallium*), or when the DRI driver needs it and the program itself does not.
#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

// A file that cannot be opened gives an empty string, from which ParseSmaps makes no mappings and
// RssOf makes 0.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline double Mb(size_t bytes) { return static_cast<double>(bytes) / 1048576.0; }

struct Mapping {
    std::string name;  // path, [heap], [stack], or empty
    size_t size = 0, rss = 0, anonymous = 0;
    bool shared = false, executable = false;
};

inline std::vector<Mapping> ParseSmaps(const std::string& text) {
    std::vector<Mapping> maps;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        unsigned long long b = 0, e = 0;
        char perms[8] = {};
        // Tells a header from a field line by which comes first, space or colon. "7f00-8f00 r-xp 0
        // 08:01 42 /lib/a.so" has its first colon in the device number, after a space, and gives a
        // size of 0x1000; "Rss: 12 kB" has the colon first.
        if (std::sscanf(line.c_str(), "%llx-%llx %7s", &b, &e, perms) == 3 && line.find(':') > line.find(' ')) {
            Mapping m;
            m.size = static_cast<size_t>(e - b);
            m.shared = perms[3] == 's';
            m.executable = perms[2] == 'x';
            std::istringstream fields(line);
            std::string skip;
            // Skips range, permissions, offset, device and inode. The rest of the line is the
            // name, spaces included, and stays empty for an unnamed mapping.
            for (int i = 0; i < 5; ++i) fields >> skip;
            std::getline(fields >> std::ws, m.name);
            maps.push_back(m);
            continue;
        }
        // Field lines belong to the last header read, so those before the first header have no
        // owner.
        if (maps.empty()) continue;
        // The number is in kB: "Rss: 12 kB" is stored as 12288 bytes.
        if (line.rfind("Rss:", 0) == 0) maps.back().rss = std::strtoull(line.c_str() + 4, nullptr, 10) * 1024;
        if (line.rfind("Anonymous:", 0) == 0) maps.back().anonymous = std::strtoull(line.c_str() + 10, nullptr, 10) * 1024;
    }
    return maps;
}

inline size_t RssOf(const std::string& rollup) {
    // The newline ties the match to the start of a line; the 5 characters skipped below are it and
    // "Rss:".
    auto at = rollup.find("\nRss:");
    return at == std::string::npos ? 0 : std::strtoull(rollup.c_str() + at + 5, nullptr, 10) * 1024;
}

// Without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole string is returned.
inline std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The libraries `ldd` lists for a file, by base name.
inline std::set<std::string> Needed(const std::string& file) {
    std::set<std::string> libs;
    // Error output is dropped, so a file that does not exist simply yields an empty set.
    std::string cmd = "ldd '" + file + "' 2>/dev/null";
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, p)) {
            std::istringstream in(line);
            std::string name;
            // The first word is enough: "libm.so.6 => /lib/libm.so.6 (0x...)" gives libm.so.6, and
            // the loader, listed by full path, is cut to its base name.
            if (in >> name) libs.insert(BaseName(name));
        }
        pclose(p);
    }
    return libs;
}

class DriverLibraries {
public:
    // `program`: the executable whose own libraries are never the driver's.
    explicit DriverLibraries(const std::string& program) {
        char resolved[4096];
        // ldd runs in a shell of its own: /proc/self/exe would name that shell.
        const std::string path = realpath(program.c_str(), resolved) ? resolved : program;
        own_ = Needed(path);
        for (const char* dri : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/x86_64-linux-gnu/libGLX_mesa.so.0"})
            for (const std::string& lib : Needed(dri)) driverNeeds_.insert(lib);
        own_.insert(BaseName(path));
    }
    bool IsDriver(const std::string& lib) const {
        // These prefixes are tested before own_, so a libGL the program links itself still counts
        // as the driver's.
        for (const char* p : {"libGL", "libglapi", "libEGL", "libLLVM", "libgallium"})
            if (lib.rfind(p, 0) == 0) return true;
        if (lib.find("_dri.so") != std::string::npos) return true;
        // A library needed by both sides, such as libc, stays with the program.
        return driverNeeds_.count(lib) && !own_.count(lib);
    }

private:
    std::set<std::string> own_, driverNeeds_;
};

// Every mapping's resident bytes are counted once, so own() equals ownCode + ownData + heap +
// anonymous + shared.
struct Breakdown {
    size_t total = 0;
    size_t driverCode = 0, driverData = 0, driverJit = 0;
    size_t ownCode = 0, ownData = 0, heap = 0, anonymous = 0, shared = 0;
    std::vector<std::pair<size_t, std::string>> driverLibs, ownLibs;  // code by library, largest first
    std::vector<size_t> largestAnonymous;
    size_t driver() const { return driverCode + driverData + driverJit; }
    size_t own() const { return total - driver(); }
};

inline Breakdown Analyse(const std::vector<Mapping>& maps, const DriverLibraries& driver) {
    Breakdown b;
    std::map<std::string, size_t> dLibs, oLibs;
    for (const Mapping& m : maps) {
        b.total += m.rss;
        // Tested first, so a file mapped shared counts here whatever its name, and thus towards
        // own().
        if (m.shared) {
            b.shared += m.rss;
        } else if (!m.name.empty() && m.name[0] == '/') {
            std::string lib = BaseName(m.name);
            if (driver.IsDriver(lib)) {
                // Pages of a private file mapping become anonymous once written to. With 10 MB
                // resident and 2 MB anonymous, 8 MB are code and 2 MB data.
                b.driverCode += m.rss - m.anonymous;
                b.driverData += m.anonymous;
                // A library is usually mapped as several ranges; adding by name makes one entry of
                // them.
                dLibs[lib] += m.rss - m.anonymous;
            } else {
                b.ownCode += m.rss - m.anonymous;
                b.ownData += m.anonymous;
                oLibs[lib] += m.rss - m.anonymous;
            }
        } else if (m.name == "[heap]") {
            b.heap += m.rss;
        } else if (m.executable && m.name.empty()) {
            b.driverJit += m.rss;  // shaders compiled to machine code
        } else if (m.rss > 0) {
            // Also takes bracketed names such as [stack], and [vdso], which is executable but not
            // unnamed.
            b.anonymous += m.rss;
            b.largestAnonymous.push_back(m.rss);
        }
    }
    for (auto& [n, v] : dLibs) b.driverLibs.emplace_back(v, n);
    for (auto& [n, v] : oLibs) b.ownLibs.emplace_back(v, n);
    // The size comes first in each pair, so sorting through reverse iterators puts the largest
    // first.
    std::sort(b.driverLibs.rbegin(), b.driverLibs.rend());
    std::sort(b.ownLibs.rbegin(), b.ownLibs.rend());
    std::sort(b.largestAnonymous.rbegin(), b.largestAnonymous.rend());
    return b;
}

inline void PrintBreakdown(const Breakdown& b, const char* indent = "  ") {
    auto libs = [](const std::vector<std::pair<size_t, std::string>>& v) {
        std::string s;
        // Names at most four libraries; the closing dots are added even when there are fewer.
        for (size_t i = 0; i < v.size() && i < 4; ++i) {
            char buf[160];
            std::snprintf(buf, sizeof buf, " %s %.1f,", v[i].second.c_str(), Mb(v[i].first));
            s += buf;
        }
        return s + " ...";
    };
    std::printf("%sthe driver's share               %7.1f MB\n", indent, Mb(b.driver()));
    std::printf("%s  its libraries' code            %7.1f MB:%s\n", indent, Mb(b.driverCode), libs(b.driverLibs).c_str());
    std::printf("%s  their relocated data           %7.1f MB\n", indent, Mb(b.driverData));
    std::printf("%s  shaders compiled to code       %7.1f MB\n", indent, Mb(b.driverJit));
    std::printf("%sthe program's own share          %7.1f MB\n", indent, Mb(b.own()));
    std::printf("%s  its libraries' code            %7.1f MB:%s\n", indent, Mb(b.ownCode), libs(b.ownLibs).c_str());
    std::printf("%s  their relocated data           %7.1f MB\n", indent, Mb(b.ownData));
    std::printf("%s  heap                           %7.1f MB\n", indent, Mb(b.heap));
    std::printf("%s  other anonymous mappings       %7.1f MB: largest", indent, Mb(b.anonymous));
    for (size_t i = 0; i < b.largestAnonymous.size() && i < 6; ++i) std::printf(" %.1f", Mb(b.largestAnonymous[i]));
    std::printf(" MB\n%s  shared memory                  %7.1f MB\n", indent, Mb(b.shared));
}

}  // namespace bench
