// The reader of every line-and-field text: the settings file, the layout and table texts and the effect
// definitions. The whole text is loaded into memory and handed out one line at a time, split into fields
// or raw.
//
// Field rules: a run of blanks and tabs counts as its first character; each comma counts; "//" starts a
// comment running to the end of the line; lines left empty are skipped; one leading blank is skipped (a
// leading tab is not); blanks, tabs and commas end a field. Carriage returns are dropped. A Shift_JIS lead
// byte and the byte after it always travel together and are never taken for a separator, a comment mark or
// a line end.
//
// A UTF-8 byte-order mark at the start of a text is skipped (editors put one before a file saved as UTF-8).
//
// A file is refused as a whole when the readers could only misread it: when it holds nothing but blanks and line
// ends, when it is UTF-16 text, or when it holds control bytes no text has (binary data). GetFault then says why
// in words, for the one log line of the file's owner, which names the file once in a run (DebugPrintOnce with the
// path as its subject).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace VaduZiriZOV4er::Base::File {

class CScriptReader {
 public:
  CScriptReader() = default;
  virtual ~CScriptReader() = default;
  CScriptReader(const CScriptReader&) = delete;
  CScriptReader& operator=(const CScriptReader&) = delete;

  // Loads the whole file. Fails, leaving the reader as it was, when the file cannot be opened or read whole or
  // is refused (see above).
  bool Load(const std::string& path);
  // Why the last Load failed ("it is empty", "it is UTF-16 text, not Shift_JIS" ...); "" after one that
  // succeeded.
  const std::string& GetFault() const { return m_Fault; }
  // Whether the last Load failed because no file could be opened (an optional file may well be missing).
  bool IsUnopened() const { return m_bUnopened; }
  // The fault of a file that loaded but in which its reader found not one line it could use.
  static constexpr const char* kNothingUsable = "it holds no line the game can use";
  // Loads a copy of size bytes of data; true unless memory is short.
  bool LoadMemory(std::uint32_t size, const void* data);
  // Empties the count fields, then fills them with the fields of the next line that is not empty after its
  // comment is removed; false when no such line is left.
  bool ReadLine(std::string* fields, int count);
  // The next line as it stands (no comment removal, splitting or skipping); false at the end.
  bool ReadRawLine(std::string& line);

  bool IsEnd() const;
  // The number (from 1) of the line in the text that the last ReadLine or ReadRawLine gave; 0 before the first.
  int GetLineNumber() const { return m_Line; }

 private:
  void _ReadOneLine(std::string& line);

  struct BufferFree {
    void operator()(char* p) const;
  };
  using Buffer = std::unique_ptr<char, BufferFree>;
  // Takes a buffer of size + 1 bytes holding the text, puts the line feed behind it and rewinds.
  void _Adopt(Buffer buffer, std::uint32_t size);

  Buffer m_Buffer;  // the text followed by one extra line feed (allocator manager); null when nothing is loaded
  std::size_t m_Cursor = 0;
  std::uint32_t m_Size = 0;
  int m_Line = 0;
  std::string m_Fault;
  bool m_bUnopened = false;
};

}  // namespace VaduZiriZOV4er::Base::File
