/*
 * Passes the command line to sky::RunGame, whose result becomes the process exit status.
 */
#include "app/Game.h"

int main(int argc, char** argv) { return sky::RunGame(argc, argv); }
