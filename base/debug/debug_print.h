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
#include <string>

namespace VaduZiriZOV4er {

void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DebugPrintAlways(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DebugPrintLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A line about a thing the program meets again and again (a file it cannot read, a damaged pak): the first line
// about a subject in a run is printed as DebugPrintAlways prints, later ones are left out, so that each such file
// is named once. The subject is compared exactly (a file is named by its path as the program writes it). True
// when the line was printed.
bool DebugPrintOnce(const std::string& subject, const char* format, ...) __attribute__((format(printf, 2, 3)));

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
// Marks subject as said in this run; true the first time (the caller then says its line itself). Shared with
// DebugPrintOnce: a subject claimed here is not printed by it, and the other way round. Any thread.
bool ClaimDebugSubject(const std::string& subject);

}  // namespace Base::Auxiliary
}  // namespace VaduZiriZOV4er
