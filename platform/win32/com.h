// COM object creation as the system's code calls it. There is no registry: each platform interface that the
// system creates through CoCreateInstance registers a plain factory for its class id here.
#pragma once

#include "platform/win32/types.h"

#include <cstring>

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_ALL = 0x17;

constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);

// Creates an object of a registered class. Fails with CO_E_NOTINITIALIZED on a thread without CoInitialize,
// REGDB_E_CLASSNOTREG for an unknown class, CLASS_E_NOAGGREGATION when an outer object is given, and with the
// factory's answer otherwise (E_NOINTERFACE for an interface the class does not offer).
HRESULT CoCreateInstance(REFCLSID clsid, void* outer, DWORD context, REFIID iid, void** out);

namespace platform {
// A class factory: creates an object offering iid into *out.
using ComFactory = HRESULT (*)(REFIID iid, void** out);
// Registers (or replaces) the factory of a class id.
void RegisterComClass(REFCLSID clsid, ComFactory factory);
}  // namespace platform
