/*
 * Looks up a fixed message for an error code by linear search and copies it whole, terminator
 * included, or not at all.
 */
#include "platform/win32/error_text.h"

#include "platform/win32/file.h"

#include <cstring>

namespace {

struct ErrorText {
  DWORD code;
  const char* text;
};

// A code without an entry here makes FormatMessageA return 0, and each text must keep its closing
// line break.
constexpr ErrorText kTexts[] = {
    {ERROR_SUCCESS, "この操作を正しく終了しました。\r\n"},
    {ERROR_FILE_NOT_FOUND, "指定されたファイルが見つかりません。\r\n"},
    {ERROR_PATH_NOT_FOUND, "指定されたパスが見つかりません。\r\n"},
    {ERROR_ACCESS_DENIED, "アクセスが拒否されました。\r\n"},
    {ERROR_INVALID_HANDLE, "ハンドルが無効です。\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, "このコマンドを実行するのに十分な記憶域がありません。\r\n"},
    {ERROR_WRITE_FAULT, "システムは指定されたデバイスに書き込みできません。\r\n"},
    {ERROR_READ_FAULT, "システムは指定されたデバイスから読み取りできません。\r\n"},
    {ERROR_FILE_EXISTS, "ファイルが存在します。\r\n"},
    {ERROR_INVALID_PARAMETER, "パラメーターが間違っています。\r\n"},
    {ERROR_DISK_FULL, "ディスクに十分な空き領域がありません。\r\n"},
    {ERROR_ALREADY_EXISTS, "既に存在するファイルを作成することはできません。\r\n"},
};

}  // namespace

DWORD FormatMessageA(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPSTR buffer, DWORD size, va_list*) {
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || buffer == nullptr) return 0;
  for (const ErrorText& e : kTexts) {
    if (e.code != messageId) continue;
    std::size_t n = std::strlen(e.text);
    // Lengths are bytes, not characters: a 40-byte text needs a size of at least 41.
    if (n + 1 > size) return 0;
    std::memcpy(buffer, e.text, n + 1);
    return static_cast<DWORD>(n);
  }
  return 0;
}
