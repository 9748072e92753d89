// The scene-script machine's C API, in the forms of the language's 2.2 API: one value stack per machine, seen by
// each call through a window (in a native, index 1 is `this`, then the arguments, then the native's free
// variables, the last on top; in the host the window starts at the bottom of the stack). Negative indexes count
// from the top (-1 is the top); an index of 0 or beyond the top reads as null and every typed getter fails there.
//
// Script calls never recurse in C++: frames live in the machine, so a native that the script called, at any
// depth of script frames, can suspend the whole call (`return sq_suspendvm(v);`) and the host goes on with
// `sq_wakeupvm` later. A native that calls back into the machine (`sq_call`) runs a nested loop, and nothing
// can suspend through it.
//
// Runtime errors end the whole API call: the runtime handler (if raiseerror) sees the message while the frames
// still exist, then every frame back to the call is dropped and the machine is idle again. Nothing aborts.
//
// A machine is used by one thread at a time and takes no locks; machines share nothing, so separate machines may
// run on separate threads.
#pragma once

#include <cstdint>

struct SQVM;
typedef SQVM* HSQUIRRELVM;

typedef int32_t SQInteger;
typedef uint32_t SQUnsignedInteger;
typedef float SQFloat;
typedef uint32_t SQBool;
typedef char SQChar;
typedef void* SQUserPointer;
typedef SQInteger SQRESULT;

#define SQTrue 1
#define SQFalse 0
#define SQ_OK 0
#define SQ_ERROR (-1)
#define SQ_SUSPEND_FLAG (-666)
#define SQ_MATCHTYPEMASKSTRING (-99999)
#define SQ_SUCCEEDED(res) ((res) >= 0)
#define SQ_FAILED(res) ((res) < 0)

#define SQ_VMSTATE_IDLE 0
#define SQ_VMSTATE_RUNNING 1
#define SQ_VMSTATE_SUSPENDED 2

// One bit per type, so type masks can be tested with one and.
enum SQObjectType : uint32_t {
  OT_NULL = 0x00001,
  OT_INTEGER = 0x00002,
  OT_FLOAT = 0x00004,
  OT_BOOL = 0x00008,
  OT_STRING = 0x00010,
  OT_TABLE = 0x00020,
  OT_ARRAY = 0x00040,
  OT_USERDATA = 0x00080,
  OT_CLOSURE = 0x00100,
  OT_NATIVECLOSURE = 0x00200,
  OT_GENERATOR = 0x00400,
  OT_USERPOINTER = 0x00800,
  OT_THREAD = 0x01000,
  OT_FUNCPROTO = 0x02000,
  OT_CLASS = 0x04000,
  OT_INSTANCE = 0x08000,
  OT_WEAKREF = 0x10000,
};

typedef SQInteger (*SQFUNCTION)(HSQUIRRELVM);
typedef void (*SQPRINTFUNCTION)(HSQUIRRELVM, const SQChar* fmt, ...);
typedef void (*SQCOMPILERERROR)(HSQUIRRELVM, const SQChar* desc, const SQChar* source, SQInteger line,
                                SQInteger column);

// One frame of the call stack (level 0 is the running function): its name ("main" for top-level code, "unnamed"
// for a function expression, a native's bound name), its source ("native" for a native) and its line (-1 for a
// native).
struct SQStackInfos {
  const SQChar* funcname;
  const SQChar* source;
  SQInteger line;
};

// ---- The machine ----------------------------------------------------------------------------------------------
HSQUIRRELVM sq_open(SQInteger initialstacksize);
void sq_close(HSQUIRRELVM v);
void sq_setprintfunc(HSQUIRRELVM v, SQPRINTFUNCTION printfunc);
SQPRINTFUNCTION sq_getprintfunc(HSQUIRRELVM v);
void sq_setcompilererrorhandler(HSQUIRRELVM v, SQCOMPILERERROR f);
// Pops a closure that is called with the error value (`this` is the root table) on every runtime error raised
// by a call made with raiseerror; null removes it.
void sq_seterrorhandler(HSQUIRRELVM v);
// Caps the memory of script objects (strings, tables, arrays, closures, with every block they take from the
// allocator counted whole, the allocator's own share included); past it a script gets the runtime error "out of
// memory (limit N bytes)". 0 is the default cap (256 MiB).
void sq_setmemorylimit(HSQUIRRELVM v, SQUnsignedInteger bytes);
// Caps the operations of one host call (sq_call, sq_wakeupvm, with every nested call), so a script that never
// ends gets the runtime error "operation limit exceeded". An operation is a loop turn or a call (a call a
// built-in or a native makes back into the machine too); a built-in's work counts by what it touches: one
// operation for each element it moves or compares and for each 8 characters it copies, scans or compares
// (string joins and comparisons, and a native's sq_getstring, as well). 0, the default, sets no cap.
void sq_setoperationlimit(HSQUIRRELVM v, SQUnsignedInteger operations);
SQInteger sq_getvmstate(HSQUIRRELVM v);
SQRESULT sq_stackinfos(HSQUIRRELVM v, SQInteger level, SQStackInfos* si);

// ---- Compiling and calling ------------------------------------------------------------------------------------
SQRESULT sq_compilebuffer(HSQUIRRELVM v, const SQChar* s, SQInteger size, const SQChar* sourcename,
                          SQBool raiseerror);
// One piece of a buffer put together from several sources (a preprocessor's output): from the buffer's
// position (line, column) up to the next piece's, the bytes are those of `source` from (source_line,
// source_column) on, each line feed of the buffer being one of the source. Lines and columns count from 1.
struct SQLinePiece {
  SQInteger line;
  SQInteger column;
  const SQChar* source;
  SQInteger source_line;
  SQInteger source_column;
};
// sq_compilebuffer for such a buffer: the pieces (sorted by line, then column; copied) turn its positions into
// those of the sources, for a compile error (its handler and message) and for the frames that sq_stackinfos
// reports later. A position before the first piece keeps `sourcename` and the buffer's own line.
SQRESULT sq_compilebuffermapped(HSQUIRRELVM v, const SQChar* s, SQInteger size, const SQChar* sourcename,
                                SQBool raiseerror, const SQLinePiece* pieces, SQInteger npieces);
SQRESULT sq_call(HSQUIRRELVM v, SQInteger params, SQBool retval, SQBool raiseerror);
SQRESULT sq_suspendvm(HSQUIRRELVM v);
SQRESULT sq_wakeupvm(HSQUIRRELVM v, SQBool wakeupret, SQBool retval, SQBool raiseerror);
SQRESULT sq_throwerror(HSQUIRRELVM v, const SQChar* err);
void sq_getlasterror(HSQUIRRELVM v);

// ---- The stack ------------------------------------------------------------------------------------------------
SQInteger sq_gettop(HSQUIRRELVM v);
void sq_settop(HSQUIRRELVM v, SQInteger newtop);
void sq_pop(HSQUIRRELVM v, SQInteger nelemstopop);
void sq_poptop(HSQUIRRELVM v);
void sq_pushnull(HSQUIRRELVM v);
void sq_pushinteger(HSQUIRRELVM v, SQInteger n);
void sq_pushfloat(HSQUIRRELVM v, SQFloat f);
void sq_pushbool(HSQUIRRELVM v, SQBool b);
void sq_pushstring(HSQUIRRELVM v, const SQChar* s, SQInteger len);
void sq_pushuserpointer(HSQUIRRELVM v, SQUserPointer p);
void sq_pushroottable(HSQUIRRELVM v);
void sq_newtable(HSQUIRRELVM v);
SQObjectType sq_gettype(HSQUIRRELVM v, SQInteger idx);
SQRESULT sq_getinteger(HSQUIRRELVM v, SQInteger idx, SQInteger* i);
SQRESULT sq_getfloat(HSQUIRRELVM v, SQInteger idx, SQFloat* f);
SQRESULT sq_getbool(HSQUIRRELVM v, SQInteger idx, SQBool* b);
SQRESULT sq_getstring(HSQUIRRELVM v, SQInteger idx, const SQChar** c);
SQRESULT sq_getuserpointer(HSQUIRRELVM v, SQInteger idx, SQUserPointer* p);

// ---- Natives and slots ----------------------------------------------------------------------------------------
void sq_newclosure(HSQUIRRELVM v, SQFUNCTION func, SQUnsignedInteger nfreevars);
SQRESULT sq_setparamscheck(HSQUIRRELVM v, SQInteger nparamscheck, const SQChar* typemask);
SQRESULT sq_setnativeclosurename(HSQUIRRELVM v, SQInteger idx, const SQChar* name);
SQRESULT sq_newslot(HSQUIRRELVM v, SQInteger idx, SQBool bstatic);
SQRESULT sq_get(HSQUIRRELVM v, SQInteger idx);
