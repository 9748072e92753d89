// The printf-style diagnostic calls of the whole system.
//
// Each formats into a 2,052-byte buffer with a formatter that writes at most 1,024 characters, drops one
// trailing line feed and hands the text to the debug sink. DebugPrint does so only while debug output is
// enabled; DebugPrintAlways always does (errors and warnings of every subsystem use it). DebugPrintLog is for
// the game's progress traces (story positions, flag changes, endings): always in the log, but on the debugger
// output (the terminal) only while debug output is enabled, so that without "DebugMode" the terminal holds
// warnings and errors only.
#pragma once

#include <cstdarg>

namespace VaduZiriZOV4er {

void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DebugPrintAlways(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DebugPrintLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace Base::Auxiliary {

// Formats as DebugPrint does (1,024 characters at most, one trailing line feed removed) into out, which
// must hold at least kDebugBufferSize bytes.
constexpr int kDebugBufferSize = 2052;
void FormatDebugText(char* out, const char* format, va_list args);

// Where formatted lines go, with whether the line is for the debugger output too (false for a progress trace
// while debug output is disabled). Until the debug window takes over, lines go to the debugger output
// followed by CR LF. The enabled flag gates DebugPrint.
using DebugSink = void (*)(const char* text, bool toDebugger);
void SetDebugSink(DebugSink sink);
void SetDebugPrintEnabled(bool enabled);
// Hands one finished line to the sink as it is (no formatting and none of the formatter's length cap).
void PrintDebugText(const char* text);
bool IsDebugPrintEnabled();

}  // namespace Base::Auxiliary
}  // namespace VaduZiriZOV4er
