#include "base/file/script_reader.h"

#include "base/debug/debug_print.h"
#include "base/file/file.h"

#include <cstring>
#include <new>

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

}  // namespace

void CScriptReader::_SetText(const char* data, std::uint32_t size) {
  std::vector<char> buffer(static_cast<std::size_t>(size) + 1);
  if (size != 0) std::memcpy(buffer.data(), data, size);
  buffer[size] = '\n';
  m_Buffer.swap(buffer);
  m_Size = size;
  m_Cursor = 0;
}

bool CScriptReader::Load(const std::string& path) {
  CFile file;
  if (file.Load(path) != 1) return false;
  const std::uint32_t size = file.GetSize();
  std::vector<char> buffer;
  bool whole = size != 0xFFFFFFFFu;
  if (whole) {
    try {
      buffer.resize(static_cast<std::size_t>(size) + 1);
    } catch (const std::bad_alloc&) {
      whole = false;
    }
  }
  // A text that cannot be read whole is not handed out in part: the reader stays as it was.
  if (!whole || (size != 0 && file.Read(buffer.data(), 1, size) != size)) {
    DebugPrintAlways("CScriptReader::Load() ファイルを読み込めませんでした。<%s>", path.c_str());
    return false;
  }
  buffer[size] = '\n';
  m_Buffer.swap(buffer);
  m_Size = size;
  m_Cursor = 0;
  return true;
}

bool CScriptReader::LoadMemory(std::uint32_t size, const void* data) {
  if (data == nullptr) size = 0;
  _SetText(static_cast<const char*>(data), size);
  return true;
}

bool CScriptReader::IsEnd() const { return m_Buffer.empty() || m_Cursor > m_Size; }

void CScriptReader::_ReadOneLine(std::string& line) {
  line.clear();
  while (m_Cursor <= m_Size) {
    const char c = m_Buffer[m_Cursor];
    if (c == '\n') {
      ++m_Cursor;
      return;
    }
    if (IsLeadByte(c) && m_Cursor + 1 <= m_Size) {
      line.append(&m_Buffer[m_Cursor], 2);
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
