#pragma once

namespace sky {

// SIGTERM, SIGINT and SIGHUP (a desktop logging out, Ctrl+C, a closed terminal) become a request
// that the frame loop sees and answers like a closed window: save, then quit through the normal
// path, so files are flushed and temporary ones removed. A second signal of the same kind while
// quitting takes its usual effect, so a stuck game can still be stopped.
void InstallQuitSignals();

// The signal that asked for the quit, or 0.
int PendingQuitSignal();

// "SIGTERM" and the like, for the log line.
const char* QuitSignalName(int signal);

}  // namespace sky
