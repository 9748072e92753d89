#include "base/file/script_reader.h"

#include "base/debug/debug_print.h"
#include "base/file/file.h"
#include "base/memory/allocator.h"
#include "base/util/utility.h"

#include <cstring>

namespace VaduZiriZOV4er::Base::File {

namespace {

bool IsLeadByte(char c) {
  const auto b = static_cast<std::uint8_t>(c);
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }

// Shrinks runs of blanks and tabs to their first character and cuts a "//" comment off.
std::string Clean(const std::string& line) {
  std::string out;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (IsLeadByte(c) && i + 1 < line.size()) {
      out.append(line, i, 2);
      i += 2;
    } else if (IsBlank(c)) {
      out += c;
      ++i;
      while (i < line.size() && IsBlank(line[i])) ++i;
    } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
      break;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

void Split(const std::string& line, std::string* fields, int count) {
  std::size_t i = (!line.empty() && line[0] == ' ') ? 1 : 0;
  for (int f = 0; f < count && i < line.size(); ++f) {
    while (i < line.size()) {
      const char c = line[i];
      if (IsSeparator(c)) {
        ++i;
        break;
      }
      if (IsLeadByte(c) && i + 1 < line.size()) {
        fields[f].append(line, i, 2);
        i += 2;
      } else {
        fields[f] += c;
        ++i;
      }
    }
  }
}

// Why a whole text cannot be given to the readers; "" when it can. Tab, line feed, vertical tab, form feed,
// carriage return and the end-of-file mark (0x1A) of old editors are the control bytes a text may hold.
std::string Refusal(const std::uint8_t* text, std::uint32_t size) {
  if (size >= 2 && ((text[0] == 0xFF && text[1] == 0xFE) || (text[0] == 0xFE && text[1] == 0xFF)))
    return "it is UTF-16 text, not Shift_JIS";
  bool blank = true;
  for (std::uint32_t i = 0; i < size; ++i) {
    const std::uint8_t b = text[i];
    if (b < 0x20 && b != '\t' && b != '\n' && b != '\v' && b != '\f' && b != '\r' && b != 0x1A) {
      // Text in UTF-16 without its mark: a zero byte beside every letter.
      if (b == 0 && size % 2 == 0 && i < 2 && size >= 4 && text[i + 2] == 0) return "it is UTF-16 text, not Shift_JIS";
      return FormatString("it is not text (byte 0x%02X at offset %u)", b, i);
    }
    blank = blank && (b == ' ' || b == '\t' || b == '\n' || b == '\r');
  }
  return blank ? "it is empty" : "";
}

}  // namespace

using Allocator::CAllocatorManager;

void CScriptReader::BufferFree::operator()(char* p) const { CAllocatorManager::Free(p); }

namespace {
// A buffer for a text of size bytes and its line feed; null when memory is short.
char* AllocText(std::uint32_t size) {
  return static_cast<char*>(CAllocatorManager::Alloc(static_cast<std::size_t>(size) + 1));
}

// The bytes of a UTF-8 byte-order mark at the start of a text (editors on Windows put one before a file saved as
// UTF-8), which no reader is to take for the start of its first key; 0 without one.
std::uint32_t MarkBytes(const char* text, std::uint32_t size) {
  return size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
}
}  // namespace

void CScriptReader::_Adopt(Buffer buffer, std::uint32_t size) {
  buffer.get()[size] = '\n';
  m_Cursor = MarkBytes(buffer.get(), size);
  m_Buffer = std::move(buffer);
  m_Size = size;
  m_Line = 0;
}

bool CScriptReader::Load(const std::string& path) {
  m_Fault.clear();
  m_bUnopened = false;
  CFile file;
  if (file.Load(path) != 1) {
    m_Fault = "it is missing or cannot be opened";
    m_bUnopened = true;
    return false;
  }
  const std::uint32_t size = file.GetSize();
  Buffer buffer(size != 0xFFFFFFFFu ? AllocText(size) : nullptr);
  // A text that cannot be read whole is not handed out in part: the reader stays as it was.
  if (buffer == nullptr || (size != 0 && file.Read(buffer.get(), 1, size) != size)) {
    m_Fault = "it cannot be read whole";
    DebugPrintOnce(GetFullPath(path), "CScriptReader::Load() ファイルを読み込めませんでした。<%s>", path.c_str());
    return false;
  }
  const std::uint32_t mark = MarkBytes(buffer.get(), size);
  m_Fault = Refusal(reinterpret_cast<const std::uint8_t*>(buffer.get()) + mark, size - mark);
  if (!m_Fault.empty()) return false;
  _Adopt(std::move(buffer), size);
  return true;
}

bool CScriptReader::LoadMemory(std::uint32_t size, const void* data) {
  if (data == nullptr) size = 0;
  Buffer buffer(AllocText(size));
  if (buffer == nullptr) return false;
  if (size != 0) std::memcpy(buffer.get(), data, size);
  _Adopt(std::move(buffer), size);
  return true;
}

bool CScriptReader::IsEnd() const { return m_Buffer == nullptr || m_Cursor > m_Size; }

void CScriptReader::_ReadOneLine(std::string& line) {
  line.clear();
  ++m_Line;
  while (m_Cursor <= m_Size) {
    const char c = m_Buffer.get()[m_Cursor];
    if (c == '\n') {
      ++m_Cursor;
      return;
    }
    if (IsLeadByte(c) && m_Cursor + 1 <= m_Size) {
      line.append(m_Buffer.get() + m_Cursor, 2);
      m_Cursor += 2;
      continue;
    }
    if (c != '\r') line += c;
    ++m_Cursor;
  }
}

bool CScriptReader::ReadLine(std::string* fields, int count) {
  if (fields == nullptr) count = 0;
  for (int i = 0; i < count; ++i) fields[i].clear();
  if (IsEnd()) return false;
  std::string line;
  for (;;) {
    _ReadOneLine(line);
    line = Clean(line);
    if (!line.empty()) break;
    if (IsEnd()) return false;
  }
  Split(line, fields, count);
  return true;
}

bool CScriptReader::ReadRawLine(std::string& line) {
  line.clear();
  if (IsEnd()) return false;
  _ReadOneLine(line);
  return true;
}

}  // namespace VaduZiriZOV4er::Base::File
