// The system's message texts for error codes (the Japanese system's wording, CP932).
#pragma once

#include "platform/win32/types.h"

#include <cstdarg>

constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x200;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x1000;

// Only FORMAT_MESSAGE_FROM_SYSTEM is known: copies the text of messageId (ending in "\r\n") into buffer and
// returns its length; 0 (buffer untouched) for an unknown code, another source, or a buffer too small.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                     va_list* arguments);
