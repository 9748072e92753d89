// Disk queries and file attributes: free space, the kind of drive, the existence test of the shell's
// light-weight utilities and the attribute setter, over POSIX.
//
// Differences Linux forces: the free space is that of the file system holding the given path (or its nearest
// existing parent folder), since the pseudo drive "Z:" spans every mount; a drive is "removable media" when
// its file system is mounted read-only; the hidden attribute is not kept (a name that starts with "." is the
// Linux form, and the folder names here are fixed).
#pragma once

#include "platform/win32/types.h"

#include <cstdint>

struct ULARGE_INTEGER {
  std::uint64_t QuadPart;
};

constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_CDROM = 5;

// Bytes free to the caller, total bytes and bytes free of the file system that holds path; any output may be
// null. FALSE (last error set) for an empty path or one that names nothing on Linux.
BOOL GetDiskFreeSpaceExA(LPCSTR path, ULARGE_INTEGER* freeToCaller, ULARGE_INTEGER* total, ULARGE_INTEGER* totalFree);
// DRIVE_CDROM for a read-only file system, DRIVE_FIXED for another one, DRIVE_NO_ROOT_DIR when the path names
// nothing.
UINT GetDriveTypeA(LPCSTR path);
// Succeeds when the file or folder exists; only the read-only attribute has an effect (write permission).
BOOL SetFileAttributesA(LPCSTR path, DWORD attributes);
// TRUE when the file or folder exists; a trailing "\" is accepted.
BOOL PathFileExistsA(LPCSTR path);
