#include "gamebase/script/squirrel_host.h"

#include "base/debug/debug_print.h"
#include "base/file/file.h"
#include "base/util/utility.h"
#include "platform/win32/file.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace VaduZiriZOV4er::GameBase {
namespace {

using Base::GetFullPath;
using Base::IsAbsolutePath;
using Base::IsShiftJisLeadByte;
using Base::RemoveDoubleBackslash;
using Base::SplitDirectoryAndFileName;

constexpr int kPrintBufferSize = 2048;
// The stack of the machine a compile check opens: compiling pushes only the closure.
constexpr SQInteger kCheckStack = 64;

// Bytes that the preprocessor copies without looking further: everything but the starts of comments,
// directives and literals, and lead bytes (whose trail byte may be any of those).
struct PlainBytes {
  std::array<bool, 256> plain{};
  PlainBytes() {
    for (int b = 0; b < 256; ++b) plain[b] = !IsShiftJisLeadByte(static_cast<std::uint8_t>(b));
    for (unsigned char b : {'/', '#', '"', '\'', '@'}) plain[b] = false;
  }
};
const PlainBytes kPlain;

// Lines of a text counted lazily up to a position that only moves forward.
class LineCounter {
 public:
  explicit LineCounter(const std::string& text) : text_(text) {}
  // Line and column (from 1) of byte pos; pos never goes back between calls.
  void At(std::size_t pos, std::int32_t* line, std::int32_t* column) {
    while (counted_ < pos) {
      const void* lf = std::memchr(text_.data() + counted_, '\n', pos - counted_);
      if (lf == nullptr) {
        counted_ = pos;
        break;
      }
      counted_ = static_cast<std::size_t>(static_cast<const char*>(lf) - text_.data()) + 1;
      ++line_;
      lineStart_ = counted_;
    }
    *line = line_;
    *column = static_cast<std::int32_t>(pos - lineStart_) + 1;
  }

 private:
  const std::string& text_;
  std::size_t counted_ = 0;
  std::size_t lineStart_ = 0;
  std::int32_t line_ = 1;
};

// The name an error gives a file: below the current folder, the path from there; else the full path.
std::string DisplayName(const std::string& fullPath, const std::string& currentFolder) {
  if (!currentFolder.empty() && fullPath.size() > currentFolder.size() + 1 &&
      fullPath.compare(0, currentFolder.size(), currentFolder) == 0 && fullPath[currentFolder.size()] == '\\') {
    return fullPath.substr(currentFolder.size() + 1);
  }
  return fullPath;
}

// The full path that tells files apart: GetFullPath's, with "." and ".." folders of an absolute path resolved
// too, so that a file reached by two spellings ("sub\..\a.txt" and "a.txt") is read once.
std::string FullPath(const std::string& path) {
  std::string full = GetFullPath(path);
  if (full.find("\\.") == std::string::npos) return full;  // a trail byte 0x5C before a dot only costs a resolution
  std::vector<char> buffer(full.size() + 2);
  const DWORD n = GetFullPathNameA(full.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  return n > 0 && n < buffer.size() ? std::string(buffer.data(), n) : full;
}

bool ReadWholeFile(const std::string& path, std::string* bytes) {
  Base::File::CFile file;
  if (file.Load(path) != 1) return false;
  const std::uint32_t size = file.GetSize();
  bytes->resize(size);
  const bool ok = size == 0 || file.Read(bytes->data(), 1, size) == size;
  file.Close();
  return ok;
}

}  // namespace

// The output of one load and what it knows of the files read so far.
struct CSquirrel::PreprocessState {
  CSquirrelSource* out;
  std::string currentFolder;
  std::string rootName;  // the loaded file as the caller named it
  LineCounter outLines;
  // The file and offset just after the last byte copied: a copy that does not continue there starts a piece.
  std::uint32_t lastFile = UINT32_MAX;
  std::size_t nextOffset = 0;

  PreprocessState(CSquirrelSource* o, const std::string& root)
      : out(o), currentFolder(GetFullPath(".")), rootName(root), outLines(o->text) {}

  // Copies bytes [from, to) of file `file` (whose text is `text`, lines counted by `lines`).
  void Copy(std::uint32_t file, const std::string& text, LineCounter& lines, std::size_t from, std::size_t to) {
    if (from >= to) return;
    if (file != lastFile || from != nextOffset) {
      CSquirrelSource::Piece piece{};
      piece.file = file;
      outLines.At(out->text.size(), &piece.line, &piece.column);
      lines.At(from, &piece.fileLine, &piece.fileColumn);
      out->pieces.push_back(piece);
    }
    out->text.append(text, from, to - from);
    lastFile = file;
    nextOffset = to;
  }
};

bool CSquirrel::Preprocess(const std::string& path, CSquirrelSource* out) {
  *out = CSquirrelSource();
  PreprocessState state(out, path);
  return _Preprocess(path, state, 0, UINT32_MAX, 0);
}

bool CSquirrel::_Preprocess(const std::string& path, PreprocessState& state, int depth, std::uint32_t includer,
                            std::int32_t includerLine) {
  CSquirrelSource& out = *state.out;
  const std::string fullPath = FullPath(path);
  auto fail = [&](const std::string& what, const std::string& name) {
    if (includer == UINT32_MAX) {
      DebugPrintAlways("CSquirrel::Load() %s \"%s\"", what.c_str(), name.c_str());
    } else {
      DebugPrintAlways("CSquirrel::Load() %s \"%s\" included at %s:%d", what.c_str(), name.c_str(),
                       out.names[includer].c_str(), includerLine);
    }
    return false;
  };
  // Every file is read at most once per load (an exact byte comparison of its full path).
  for (const std::string& seen : out.includes) {
    if (seen == fullPath && !fullPath.empty()) return true;
  }
  if (depth > kMaxIncludeDepth) {
    return fail("includes nest deeper than " + std::to_string(kMaxIncludeDepth) + " at", path);
  }
  std::string text;
  if (fullPath.empty() || !ReadWholeFile(fullPath, &text)) return fail("cannot read the script", path);
  const auto self = static_cast<std::uint32_t>(out.includes.size());
  out.includes.push_back(fullPath);
  out.names.push_back(includer == UINT32_MAX ? state.rootName : DisplayName(fullPath, state.currentFolder));

  LineCounter lines(text);
  const std::size_t size = text.size();
  const auto byte = [&](std::size_t i) -> std::uint8_t {
    return i < size ? static_cast<std::uint8_t>(text[i]) : 0;
  };
  // The position after a double-byte character that begins at i (a lone lead byte at the end is one byte).
  const auto skipChar = [&](std::size_t i) { return IsShiftJisLeadByte(byte(i)) && i + 1 < size ? i + 2 : i + 1; };
  // Drops [from, to) but copies its line feeds.
  const auto dropKeepingLineFeeds = [&](std::size_t from, std::size_t to) {
    for (std::size_t j = from; j < to; ++j) {
      if (text[j] == '\n') state.Copy(self, text, lines, j, j + 1);
    }
  };
  // Copies a literal that opens at i with `open` bytes and ends with `quote` (in a verbatim string, a doubled
  // quote stands for one). A literal that a line feed ends (a compile error) is copied up to it, so a stray quote
  // does not swallow the rest of the file.
  const auto copyLiteral = [&](std::size_t i, std::size_t open, char quote, bool verbatim) {
    std::size_t j = i + open;
    while (j < size) {
      const char c = text[j];
      if (c == quote) {
        if (verbatim && byte(j + 1) == static_cast<std::uint8_t>(quote)) {
          j += 2;
          continue;
        }
        ++j;
        break;
      }
      if (!verbatim && c == '\n') break;
      if (!verbatim && c == '\\' && j + 1 < size) {
        j = IsShiftJisLeadByte(byte(j + 1)) ? j + 1 : j + 2;
        continue;
      }
      j = skipChar(j);
    }
    state.Copy(self, text, lines, i, j);
    return j;
  };

  std::size_t i = 0;
  while (i < size) {
    // A run of plain bytes in one copy.
    std::size_t run = i;
    while (run < size && kPlain.plain[static_cast<std::uint8_t>(text[run])]) ++run;
    state.Copy(self, text, lines, i, run);
    i = run;
    if (i >= size) break;
    const std::uint8_t c = byte(i);
    const std::uint8_t n = byte(i + 1);
    if (IsShiftJisLeadByte(c)) {
      const std::size_t next = skipChar(i);
      state.Copy(self, text, lines, i, next);
      i = next;
    } else if (c == '/' && n == '/') {
      std::size_t j = i + 2;
      while (j < size && text[j] != '\n') j = skipChar(j);
      if (j < size) state.Copy(self, text, lines, j, j + 1);  // the line feed ends the statement
      i = j < size ? j + 1 : size;
    } else if (c == '/' && n == '*') {
      std::size_t j = i + 2;
      while (j < size && !(text[j] == '*' && byte(j + 1) == '/')) j = skipChar(j);
      const std::size_t end = j < size ? j + 2 : size;
      dropKeepingLineFeeds(i + 2, std::min(j, size));
      i = end;
    } else if (c == '"' || c == '\'') {
      i = copyLiteral(i, 1, static_cast<char>(c), false);
    } else if (c == '@' && n == '"') {
      i = copyLiteral(i, 2, '"', true);
    } else if (c == '#' && size - i > 8 && text.compare(i + 1, 7, "include") == 0) {
      std::int32_t directiveLine = 0, directiveColumn = 0;
      lines.At(i, &directiveLine, &directiveColumn);
      std::size_t j = i + 8;
      while (j < size && text[j] != '"' && text[j] != '<') ++j;
      std::string name;
      if (j < size) {
        ++j;
        const std::size_t start = j;
        while (j < size && text[j] != '"' && text[j] != '>') j = skipChar(j);
        name.assign(text, start, std::min(j, size) - start);
        if (j < size) ++j;
      }
      i = std::min(j, size);
      if (name.empty()) {
        DebugPrintAlways("CSquirrel::Load() an include without a file name at %s:%d", out.names[self].c_str(),
                         directiveLine);
        return false;
      }
      std::string resolved = name;
      if (!IsAbsolutePath(name)) {
        std::string folder;
        SplitDirectoryAndFileName(fullPath, &folder, nullptr);
        resolved = RemoveDoubleBackslash(folder + "\\" + name);
      }
      if (!_Preprocess(resolved, state, depth + 1, self, directiveLine)) return false;
    } else if (c == '#') {
      ++i;  // a "#" that starts no directive is dropped alone
    } else {
      state.Copy(self, text, lines, i, i + 1);  // a "/" or "@" of the text
      ++i;
    }
  }
  return true;
}

CSquirrel::~CSquirrel() { Close(); }

void CSquirrel::Close() {
  if (m_vm != nullptr) {
    sq_close(m_vm);
    m_vm = nullptr;
  }
  for (ISqFuncObj* object : m_FuncObjs) delete object;
  m_FuncObjs.clear();
}

void CSquirrel::SetVM(HSQUIRRELVM vm) {
  if (m_vm != nullptr && m_vm != vm) Close();
  m_vm = vm;
}

bool CSquirrel::_Compile(HSQUIRRELVM v, const std::string& path, const CSquirrelSource& source) {
  std::vector<SQLinePiece> pieces;
  pieces.reserve(source.pieces.size());
  for (const CSquirrelSource::Piece& p : source.pieces) {
    pieces.push_back({p.line, p.column, source.names[p.file].c_str(), p.fileLine, p.fileColumn});
  }
  return SQ_SUCCEEDED(sq_compilebuffermapped(v, source.text.data(), static_cast<SQInteger>(source.text.size()),
                                             path.c_str(), SQTrue, pieces.data(),
                                             static_cast<SQInteger>(pieces.size())));
}

bool CSquirrel::Compiles(const std::string& path, SQCOMPILERERROR onError) {
  CSquirrelSource source;
  if (!Preprocess(path, &source)) return false;
  HSQUIRRELVM v = sq_open(kCheckStack);
  if (v == nullptr) return false;
  sq_setcompilererrorhandler(v, onError);
  const bool compiled = _Compile(v, path, source);
  sq_close(v);
  return compiled;
}

bool CSquirrel::Load(const std::string& path) {
  if (m_vm == nullptr) return false;
  CSquirrelSource source;
  if (!Preprocess(path, &source) || !_Compile(m_vm, path, source)) return false;
  sq_pushroottable(m_vm);
  sq_call(m_vm, 1, SQFalse, SQTrue);
  // The compiled closure is not needed once its top-level code has run; top-level code that suspended keeps it.
  if (sq_getvmstate(m_vm) == SQ_VMSTATE_IDLE) sq_pop(m_vm, 1);
  return true;
}

bool CSquirrel::IsSuspended() const { return m_vm != nullptr && sq_getvmstate(m_vm) == SQ_VMSTATE_SUSPENDED; }

bool CSquirrel::GetBool(int i) const {
  SQBool value = SQFalse;
  if (m_vm == nullptr || sq_gettype(m_vm, i + 2) != OT_BOOL || SQ_FAILED(sq_getbool(m_vm, i + 2, &value))) {
    return false;
  }
  return value != SQFalse;
}

std::int32_t CSquirrel::GetInt(int i) const {
  SQInteger value = 0;
  if (m_vm == nullptr || sq_gettype(m_vm, i + 2) != OT_INTEGER || SQ_FAILED(sq_getinteger(m_vm, i + 2, &value))) {
    return 0;
  }
  return value;
}

float CSquirrel::GetFloat(int i) const {
  SQFloat value = 0.0f;
  if (m_vm == nullptr || sq_gettype(m_vm, i + 2) != OT_FLOAT || SQ_FAILED(sq_getfloat(m_vm, i + 2, &value))) {
    return 0.0f;
  }
  return value;
}

std::string CSquirrel::GetString(int i) const {
  const SQChar* value = nullptr;
  if (m_vm == nullptr || sq_gettype(m_vm, i + 2) != OT_STRING || SQ_FAILED(sq_getstring(m_vm, i + 2, &value)) ||
      value == nullptr) {
    return std::string();
  }
  return value;
}

void CSquirrel::PushBool(bool value) {
  if (m_vm != nullptr) sq_pushbool(m_vm, value ? SQTrue : SQFalse);
}

void CSquirrel::PushInt(std::int32_t value) {
  if (m_vm != nullptr) sq_pushinteger(m_vm, value);
}

void CSquirrel::PushFloat(float value) {
  if (m_vm != nullptr) sq_pushfloat(m_vm, value);
}

void CSquirrel::PushString(const std::string& value) {
  if (m_vm != nullptr) sq_pushstring(m_vm, value.c_str(), -1);
}

void SquirrelPrint(HSQUIRRELVM, const SQChar* format, ...) {
  if (!Base::Auxiliary::IsDebugPrintEnabled() || format == nullptr) return;
  char buffer[kPrintBufferSize];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  if (n < 0) return;
  std::size_t length = std::strlen(buffer);
  if (static_cast<std::size_t>(n) > length) {
    // Cut: a lead byte whose trail byte did not fit goes too.
    std::size_t j = 0;
    while (j < length) {
      if (IsShiftJisLeadByte(static_cast<std::uint8_t>(buffer[j]))) {
        if (j + 1 >= length) break;
        j += 2;
      } else {
        ++j;
      }
    }
    length = j;
    buffer[length] = '\0';
  }
  if (length > 0 && buffer[length - 1] == '\n') buffer[length - 1] = '\0';
  Base::Auxiliary::PrintDebugText(buffer);
}

SQInteger SqMemberFuncTrampoline(HSQUIRRELVM v) {
  const SQInteger top = sq_gettop(v);
  if (sq_gettype(v, top) != OT_USERPOINTER) return sq_throwerror(v, "invalid this pointer");
  SQUserPointer pointer = nullptr;
  if (SQ_FAILED(sq_getuserpointer(v, top, &pointer)) || pointer == nullptr) {
    return sq_throwerror(v, "invalid get this pointer");
  }
  return static_cast<ISqFuncObj*>(pointer)->Call();
}

}  // namespace VaduZiriZOV4er::GameBase
