// Named shared memory (file mappings backed by the paging file) over POSIX shared memory objects.
// A name is shared by every process of the user. Closing the handle that created the name removes the name;
// the memory itself lives on while another handle or a view of it exists.
#pragma once

#include "platform/win32/types.h"

constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD FILE_MAP_WRITE = 0x0002;
constexpr DWORD FILE_MAP_READ = 0x0004;
constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001F;

// Only mappings of the paging file (file = INVALID_HANDLE_VALUE or null) are supported. ERROR_ALREADY_EXISTS
// when the name existed (the existing object is opened).
HANDLE CreateFileMappingA(HANDLE file, void* security, DWORD protect, DWORD sizeHigh, DWORD sizeLow, LPCSTR name);
HANDLE OpenFileMappingA(DWORD access, BOOL inherit, LPCSTR name);
// Maps bytes bytes from the offset (0 bytes: to the end of the object).
LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, std::size_t bytes);
BOOL UnmapViewOfFile(LPCVOID view);
