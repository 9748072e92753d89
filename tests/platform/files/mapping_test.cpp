/*
 * Checks that handles made under one name reach the same memory, and that the name lasts as long
 * as its handles. A write through one view is read through another, then views and handles are
 * closed step by step.
 */
#include "platform/win32/file.h"
#include "platform/win32/kernel.h"
#include "platform/win32/mapping.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(FileMapping, NamedMappingsAreSharedAndReleased) {
  // The process id keeps test runs in parallel from meeting in one name.
  const std::string name = "orvane-test-map-" + std::to_string(GetCurrentProcessId());
  HANDLE first = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  // A second creation still returns a valid handle; the last error alone tells that the object
  // existed.
  HANDLE second = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  HANDLE opened = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
  ASSERT_NE(opened, nullptr);

  auto* a = static_cast<char*>(MapViewOfFile(first, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  // A length of 0 above maps the whole object, here just 16 bytes.
  auto* b = static_cast<char*>(MapViewOfFile(opened, FILE_MAP_READ, 0, 0, 16));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  std::strcpy(a, "shared");
  EXPECT_STREQ(b, "shared");
  EXPECT_EQ(MapViewOfFile(first, FILE_MAP_READ, 0, 0, 8192), nullptr);  // beyond the object

  EXPECT_TRUE(UnmapViewOfFile(a));
  EXPECT_FALSE(UnmapViewOfFile(a));  // not a view any more
  EXPECT_TRUE(UnmapViewOfFile(b));
  CloseHandle(second);
  CloseHandle(opened);
  CloseHandle(first);  // the creator's last handle removes the name
  EXPECT_EQ(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()), nullptr);
}

}  // namespace
