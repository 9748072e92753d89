/*
 * Passes the process arguments to OrvaneMain and returns its result unchanged.
 */
#include "game/app/win_main.h"

int main(int argc, char** argv) { return OrvaneMain(argc, argv); }
