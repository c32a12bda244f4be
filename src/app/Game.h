#pragma once

namespace sky {

// Parses the command line, sets up the engine and its backends, and runs the game until it quits.
int RunGame(int argc, char** argv);

}  // namespace sky
