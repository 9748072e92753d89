// CSquirrel: the host of one scene-script machine. It loads a script from the game's files through its own small
// preprocessor (comments removed, include directives resolved), compiles and runs the file's top-level code,
// reads the arguments of a native call with strict types, pushes results back, and binds member functions of
// the game's classes as script functions through one native trampoline. The machine is opened by the owner of
// the host (which stores it with SetVM); the host only closes it. Everything runs on the game thread.
//
// The preprocessor works on CP932 bytes. It copies the text of a file with these changes:
//   - a line comment ("//" to the end of the line) and a block comment ("/*" to "*/", or to the end of the file)
//     are removed, except for their line feeds, one per line feed, so statements and line numbers stay as written;
//   - "#include" followed by "name" or <name> (either closing byte ends either form) is replaced by the
//     preprocessed text of that file, read at most once per load: a file read before (itself, one that includes
//     it, one included twice) contributes nothing more, which also ends include cycles; a relative name is taken
//     from the including file's folder, an absolute one ("\\" at the start or a ":" inside) as it is;
//   - any other "#" is removed alone;
//   - string and character literals ("...", '...', @"..." with "" inside) are copied as they are, so "//",
//     "/*" and "#" inside them stay text; a double-byte character is always copied whole.
// The preprocessor records where every piece of its output came from, and the compiler and the call-stack reports
// name the file and its own line and column ("scene\lib.txt:12:5") rather than those of the merged text.
#pragma once

#include "squirrel/squirrel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VaduZiriZOV4er::GameBase {

class CSquirrel;

// One native binding: the trampoline calls it and returns what it returns (the number of values pushed, or the
// result of sq_suspendvm).
class ISqFuncObj {
 public:
  virtual ~ISqFuncObj() = default;
  virtual int Call() = 0;
};

// A member function of T bound with its object and the host whose machine calls it.
template <typename T>
class CSqMemberFuncObj : public ISqFuncObj {
 public:
  using MemberFunc = int (T::*)(CSquirrel*);
  CSqMemberFuncObj(MemberFunc func, T* object, CSquirrel* squirrel)
      : m_pFunc(func), m_pObject(object), m_pSquirrel(squirrel) {}
  int Call() override { return (m_pObject->*m_pFunc)(m_pSquirrel); }

 private:
  MemberFunc m_pFunc;
  T* m_pObject;
  CSquirrel* m_pSquirrel;
};

// One load's preprocessed text: the bytes the compiler gets (no terminating zero) and where they came from.
struct CSquirrelSource {
  // A piece of the text taken whole from one file: from the text's (line, column) on, up to the next piece, the
  // bytes are those of file `file` (an index of `names`) from (fileLine, fileColumn) on.
  struct Piece {
    std::int32_t line;
    std::int32_t column;
    std::uint32_t file;
    std::int32_t fileLine;
    std::int32_t fileColumn;
  };
  std::string text;
  std::vector<std::string> includes;  // the full path of every file read, in reading order
  std::vector<std::string> names;     // the same files as errors name them
  std::vector<Piece> pieces;
};

class CSquirrel {
 public:
  // Includes nest at most this deep below the loaded file.
  static constexpr int kMaxIncludeDepth = 64;

  CSquirrel() = default;
  CSquirrel(const CSquirrel&) = delete;
  CSquirrel& operator=(const CSquirrel&) = delete;
  virtual ~CSquirrel();

  // Closes the machine (when one is open) and frees every bound function object; harmless when closed.
  void Close();
  // Takes over a machine the owner opened (the host closes it); an open one is closed first.
  void SetVM(HSQUIRRELVM vm);
  HSQUIRRELVM GetVM() const { return m_vm; }

  // Preprocesses, compiles and runs the file's top-level code. False when no machine is open, a file cannot be
  // read (one log line) or the text does not compile (the compile-error handler reports it); a runtime error of
  // the top-level code is reported by the machine's handler and still gives true.
  bool Load(const std::string& path);
  // Preprocesses and compiles the file in a small machine of its own, which is closed again: nothing of it runs.
  // False when a file cannot be read (one log line, as Load) or the text does not compile (onError reports it).
  static bool Compiles(const std::string& path, SQCOMPILERERROR onError);
  bool IsSuspended() const;

  // Argument i (from 0) of the current native call, at stack index i + 2, read only when it has the type asked
  // for: otherwise, and beyond the arguments, the empty value (false, 0, 0.0, "").
  bool GetBool(int i) const;
  std::int32_t GetInt(int i) const;
  float GetFloat(int i) const;
  std::string GetString(int i) const;
  // Push a result when a machine is open; a string up to its first zero byte.
  void PushBool(bool value);
  void PushInt(std::int32_t value);
  void PushFloat(float value);
  void PushString(const std::string& value);

  // Makes the host own the object (RegisterSqMemberFunc's binding); freed by Close.
  void AddFuncObj(ISqFuncObj* object) { m_FuncObjs.push_back(object); }
  std::size_t GetFuncObjCount() const { return m_FuncObjs.size(); }

  // The preprocessor alone: the text of the file at path with its includes. False (one log line) when the file
  // or an include cannot be read, an include names no file or includes nest deeper than kMaxIncludeDepth.
  static bool Preprocess(const std::string& path, CSquirrelSource* out);

 private:
  struct PreprocessState;
  static bool _Preprocess(const std::string& path, PreprocessState& state, int depth, std::uint32_t includer,
                          std::int32_t includerLine);
  // Compiles the preprocessed text of path on the machine v: the closure is pushed, or the machine's compile-error
  // handler is told and false given.
  static bool _Compile(HSQUIRRELVM v, const std::string& path, const CSquirrelSource& source);

  HSQUIRRELVM m_vm = nullptr;
  std::vector<ISqFuncObj*> m_FuncObjs;
};

// The machine's print function: while debug output is on ("DebugMode"), the text formatted into a 2,048-byte
// buffer (a longer one cut at a character boundary), without one trailing line feed, goes to the debug window.
void SquirrelPrint(HSQUIRRELVM v, const SQChar* format, ...) __attribute__((format(printf, 2, 3)));

// The native closure behind every bound function: its free variable, on top of the stack, is the ISqFuncObj.
SQInteger SqMemberFuncTrampoline(HSQUIRRELVM v);

// Binds object->func as the global function `name` of the host's machine (a later binding of the same name
// replaces it); nothing when no machine is open.
template <typename T>
void RegisterSqMemberFunc(const std::string& name, int (T::*func)(CSquirrel*), T* object, CSquirrel* host) {
  HSQUIRRELVM v = host->GetVM();
  if (v == nullptr) return;
  auto* binding = new CSqMemberFuncObj<T>(func, object, host);
  host->AddFuncObj(binding);
  sq_pushroottable(v);
  sq_pushstring(v, name.c_str(), -1);
  sq_pushuserpointer(v, static_cast<ISqFuncObj*>(binding));
  sq_newclosure(v, SqMemberFuncTrampoline, 1);
  sq_setnativeclosurename(v, -1, name.c_str());  // call-stack reports name the function
  sq_newslot(v, -3, SQFalse);
  sq_pop(v, 1);
}

}  // namespace VaduZiriZOV4er::GameBase
