// The program's entry: WinMain runs the start-up, the game and the shut-down in their order; OrvaneMain is
// the Linux process entry that hands the arguments on and turns SIGTERM, SIGINT and SIGHUP into a close
// without asking.
#pragma once

#include "platform/win32/types.h"

#include <csignal>

// Hands the start-up object the steps that belong to higher layers: clearing the debug list (which builds the
// debug window) and building the blend product table.
void RegisterStartupSteps();
int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
int OrvaneMain(int argc, char** argv);

// The signals that close the game without asking, as its own exit does: SIGTERM, SIGINT and SIGHUP (a closed
// terminal, a logout). OrvaneMain blocks them in every thread and one thread of its own takes them.
sigset_t ExitSignals();

// The fixed clock of headless runs: from now on the millisecond clock moves only when the game thread sleeps,
// by the time it asked to sleep, so frame pacing advances it one frame time per presented frame and never finds
// a frame late. Other threads sleep in real time. The game thread's sleeps keep the clock from running ahead of
// real time (a still screen's frames would otherwise outrun the sound, which plays in real time); a slow game
// falls behind it freely. OrvaneMain installs it when ORVANE_FIXED_CLOCK is 1. Without keepRealTime (tests that
// only count frames) the game thread does not sleep at all and its frames come as fast as they are made.
void UseFixedClock(bool keepRealTime = true);

class CMyAppBase;
// The running game's application object while WinMain holds it (null before and after).
CMyAppBase* GetRunningApp();
