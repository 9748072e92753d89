// Basic Win32 types, constants and handles as the system's code expects them. Only what is used.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using INT = std::int32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using BOOL = std::int32_t;
using HRESULT = std::int32_t;
using LPVOID = void*;
using LPCVOID = const void*;
using LPSTR = char*;
using LPCSTR = const char*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using DWORD_PTR = std::uintptr_t;

#ifndef TRUE
// FALSE is defined only together with TRUE, so a header that defines TRUE earlier must supply
// both.
#define TRUE 1
#define FALSE 0
#endif

namespace platform {
// A forward declaration is enough, since HANDLE is only a pointer to it.
class KernelObject;
}
// A kernel handle: a reference on a platform kernel object (event, mutex, thread). Null is "no handle".
using HANDLE = platform::KernelObject*;

// Window-system and GDI handles: opaque keys into the platform layer's own tables.
#define ORVANE_DECLARE_HANDLE(name) \
  struct name##__;                  \
  using name = name##__*
// Each use declares its own struct that is never defined here, so the handles are distinct pointer
// types: passing an HMENU where an HWND is expected does not compile.
ORVANE_DECLARE_HANDLE(HWND);
ORVANE_DECLARE_HANDLE(HINSTANCE);
ORVANE_DECLARE_HANDLE(HMENU);
ORVANE_DECLARE_HANDLE(HICON);
ORVANE_DECLARE_HANDLE(HCURSOR);
ORVANE_DECLARE_HANDLE(HBRUSH);
ORVANE_DECLARE_HANDLE(HDC);
ORVANE_DECLARE_HANDLE(HFONT);
ORVANE_DECLARE_HANDLE(HBITMAP);
// Unlike a void pointer, this does not accept an HBRUSH or HFONT without a cast.
ORVANE_DECLARE_HANDLE(HGDIOBJ);
ORVANE_DECLARE_HANDLE(HMONITOR);
ORVANE_DECLARE_HANDLE(HIMC);
using HMODULE = HINSTANCE;

// Has the same bits as WAIT_FAILED; this one is a timeout passed in, the other a result coming
// back.
constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED = 0x80;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;

constexpr HRESULT S_OK = 0;
// Positive, so SUCCEEDED accepts it; a test against S_OK alone would take it for a failure.
constexpr HRESULT S_FALSE = 1;
// Written as unsigned and cast because the value exceeds the signed range. The set top bit makes
// it negative, which is what FAILED tests.
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// Thread priorities (the Win32 values).
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
// Far outside the -2 to 2 range of the priorities above, so it cannot be mistaken for one.
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;
constexpr DWORD CREATE_SUSPENDED = 0x4;

// The right and bottom edges are exclusive: width is right - left, with no 1 added.
struct RECT {
  LONG left, top, right, bottom;
};
struct POINT {
  LONG x, y;
};
struct SIZE {
  LONG cx, cy;
};
// Months count from 1 and days of the week from 0, which is Sunday.
struct SYSTEMTIME {
  WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};

#define WINAPI
#define CALLBACK
// Counts the terminating NUL, so a path has at most 259 characters.
#define MAX_PATH 260
