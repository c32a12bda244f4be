#include "gui/VirtualDisplay.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sky::test {

namespace {

struct Server {
    pid_t pid = -1;
    bool tried = false;
    bool ok = false;
    std::string why;
    ~Server() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

Server& TheServer() {
    static Server s;
    return s;
}

std::string FindXvfb() {
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        std::filesystem::path p = std::filesystem::path(dir) / "Xvfb";
        if (access(p.c_str(), X_OK) == 0) return p.string();
    }
    return {};
}

}  // namespace

bool EnsureVirtualDisplay(std::string* why) {
    Server& s = TheServer();
    if (!s.tried) {
        s.tried = true;
        std::string xvfb = FindXvfb();
        if (xvfb.empty()) {
            s.why = "no Xvfb binary";
        } else {
            int fds[2];
            if (pipe(fds) != 0) {
                s.why = "pipe failed";
            } else {
                pid_t pid = fork();
                if (pid == 0) {
                    close(fds[0]);
                    std::string fd = std::to_string(fds[1]);
                    execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24",
                          "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
                    _exit(127);
                }
                close(fds[1]);
                s.pid = pid;
                // Xvfb writes the display number it picked once it accepts clients.
                std::string number;
                pollfd pfd{fds[0], POLLIN, 0};
                while (poll(&pfd, 1, 10000) > 0) {
                    char c;
                    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
                    number.push_back(c);
                }
                close(fds[0]);
                if (number.empty()) {
                    s.why = "Xvfb did not start";
                } else {
                    setenv("DISPLAY", (":" + number).c_str(), 1);
                    // Without a session bus, the window's desktop-bus probe would have the bus
                    // library fork a launcher while other threads run; under the address
                    // sanitizer such a child can hang on the allocator's lock. An address that
                    // refuses at once makes the probe fail quickly instead.
                    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/skybus-no-session-bus", 0);
                    s.ok = true;
                }
            }
        }
    }
    if (!s.ok && why) *why = s.why;
    return s.ok;
}

}  // namespace sky::test
