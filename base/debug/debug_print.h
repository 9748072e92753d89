// The two printf-style diagnostic calls of the whole system.
//
// Both format into a 2,052-byte buffer with a formatter that writes at most 1,024 characters, drop one
// trailing line feed and hand the text to the debug sink. DebugPrint does so only while debug output is
// enabled; DebugPrintAlways always does (errors of every subsystem use it).
#pragma once

#include <cstdarg>

namespace VaduZiriZOV4er {

void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DebugPrintAlways(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace Base::Auxiliary {

// Formats as DebugPrint does (1,024 characters at most, one trailing line feed removed) into out, which
// must hold at least kDebugBufferSize bytes.
constexpr int kDebugBufferSize = 2052;
void FormatDebugText(char* out, const char* format, va_list args);

// Where formatted lines go. Until the debug window takes over, lines go to the debugger output followed by
// CR LF. The enabled flag gates DebugPrint.
using DebugSink = void (*)(const char* text);
void SetDebugSink(DebugSink sink);
void SetDebugPrintEnabled(bool enabled);
// Hands one finished line to the sink as it is (no formatting and none of the formatter's length cap).
void PrintDebugText(const char* text);
bool IsDebugPrintEnabled();

}  // namespace Base::Auxiliary
}  // namespace VaduZiriZOV4er
