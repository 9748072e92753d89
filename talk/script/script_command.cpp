/*
 * Turns a compiled script image into records and back, and runs loaded records one after another
 * through translators made by a factory. Load() parses into a temporary list, fills in missing
 * ids, cuts dead links and only then sets the position; Execute() moves that position along the
 * next links until a command stops for the frame. Ids are resolved through m_FirstOfId, which
 * holds indexes into m_Commands, so the two must be filled and emptied together. The control owns
 * the records, so Clear() invalidates the pointers that FindCommand() gave out.
 */
#include "talk/script/script_command.h"

#include "base/debug/debug_print.h"
#include "base/file/file.h"
#include "talk/script/translator.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <unordered_map>

namespace VaduZiriZOV4er::GameLibrary {

const char kScriptMagic[kScriptMagicSize] = {'D', 'U', 'R', 'U', 'Z', 'E', 'D', '_', 'O', 'V',
                                             'E', 'Z', 'I', 'V', 'I', 'R', 'E', '2', '\0'};

namespace {

constexpr std::size_t npos = static_cast<std::size_t>(-1);

// Bounds-checked cursor over memory it does not own. A read advances only after checking Left(),
// so m_Offset stays at or below m_Size and the subtraction in Left() cannot wrap.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : m_Data(data), m_Size(size) {}
  std::size_t Offset() const { return m_Offset; }
  std::size_t Left() const { return m_Size - m_Offset; }
  bool U32(std::uint32_t* value) {
    if (Left() < 4) return false;
    // Building the value from single bytes works at any alignment and host byte order: 2C 01 00 00
    // gives 0x12C, or 300.
    const std::uint8_t* p = m_Data + m_Offset;
    *value = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
    m_Offset += 4;
    return true;
  }
  bool I32(std::int32_t* value) {
    std::uint32_t u = 0;
    if (!U32(&u)) return false;
    *value = static_cast<std::int32_t>(u);
    return true;
  }
  // The stored count includes the terminator; the text ends at the first zero byte.
  bool String(std::string* text) {
    std::uint32_t n = 0;
    if (!U32(&n) || n > Left()) return false;
    const char* p = reinterpret_cast<const char*>(m_Data + m_Offset);
    // The last counted byte is dropped without being looked at: n = 4 leaves at most 3 characters,
    // and n = 1 gives an empty text just as n = 0 does.
    const std::size_t usable = n == 0 ? 0 : n - 1;
    text->assign(p, ::strnlen(p, usable));
    m_Offset += n;
    return true;
  }

 private:
  const std::uint8_t* m_Data;
  std::size_t m_Size;
  std::size_t m_Offset = 0;
};

void PutU32(std::vector<std::uint8_t>* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutString(std::vector<std::uint8_t>* out, const std::string& text) {
  // Text stops at an embedded zero byte when read back, so only what precedes one is stored.
  const std::size_t length = ::strnlen(text.c_str(), text.size());
  if (length == 0) {
    PutU32(out, 0);
    return;
  }
  PutU32(out, static_cast<std::uint32_t>(length + 1));
  out->insert(out->end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
  out->push_back(0);
}

std::string At(const char* what, std::size_t offset) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%s at byte %zu", what, offset);
  return buffer;
}

}  // namespace

bool ParseScriptImage(const std::uint8_t* data, std::size_t size, std::vector<SCRIPT_COMMAND>* records,
                      std::string* error, std::size_t* consumed) {
  records->clear();
  if (size < kScriptMagicSize || std::memcmp(data, kScriptMagic, kScriptMagicSize) != 0) {
    *error = "not a compiled script (wrong magic)";
    return false;
  }
  Reader in(data + kScriptMagicSize, size - kScriptMagicSize);
  std::uint32_t count = 0;
  if (!in.U32(&count)) {
    *error = At("record count cut short", kScriptMagicSize);
    return false;
  }
  // A record holds at least its fixed part and 33 string counts: a count beyond the bytes left is damage,
  // found before anything is reserved for it.
  constexpr std::size_t kMinimumRecord = kScriptRecordFixedSize + 4 * (kScriptStringCount + 1);
  // The minimum is 212 + 4 * 33 = 344 bytes, so 1000 bytes left allow a count of at most 2.
  // Dividing the bytes left, rather than multiplying the count, avoids an overflow.
  if (count > in.Left() / kMinimumRecord) {
    *error = At("record count larger than the file", kScriptMagicSize);
    return false;
  }
  records->reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    // Taken before the record is read, so that a failure names where the record begins; the first
    // one starts at 19 + 4 = 23.
    const std::size_t start = kScriptMagicSize + in.Offset();
    SCRIPT_COMMAND rec;
    bool ok = in.I32(&rec.line) && in.I32(&rec.reserved1) && in.I32(&rec.reserved2) && in.I32(&rec.code);
    for (std::int32_t& p : rec.param) ok = ok && in.I32(&p);
    ok = ok && in.I32(&rec.next);
    for (std::int32_t& j : rec.jump) ok = ok && in.I32(&j);
    ok = ok && in.String(&rec.header_text);
    for (std::string& s : rec.str) ok = ok && in.String(&s);
    if (!ok) {
      char what[64];
      std::snprintf(what, sizeof what, "record %u (of %u) runs past the end", i + 1, count);
      *error = At(what, start);
      records->clear();
      return false;
    }
    records->push_back(std::move(rec));
  }
  if (consumed != nullptr) *consumed = kScriptMagicSize + in.Offset();
  return true;
}

std::vector<std::uint8_t> BuildScriptImage(const std::vector<SCRIPT_COMMAND>& records) {
  std::vector<std::uint8_t> out(kScriptMagic, kScriptMagic + kScriptMagicSize);
  PutU32(&out, static_cast<std::uint32_t>(records.size()));
  for (const SCRIPT_COMMAND& rec : records) {
    // The order of the fields has to match ParseScriptImage(), since nothing in the image labels
    // them.
    for (std::int32_t v : {rec.line, rec.reserved1, rec.reserved2, rec.code}) PutU32(&out, static_cast<std::uint32_t>(v));
    for (std::int32_t p : rec.param) PutU32(&out, static_cast<std::uint32_t>(p));
    PutU32(&out, static_cast<std::uint32_t>(rec.next));
    for (std::int32_t j : rec.jump) PutU32(&out, static_cast<std::uint32_t>(j));
    PutString(&out, rec.header_text);
    for (const std::string& s : rec.str) PutString(&out, s);
  }
  return out;
}

// ---- the control ----

CScriptCommandControl::CScriptCommandControl(IScriptTranslatorFactory* factory)
    : m_pFactory(factory), m_Position(npos) {}

CScriptCommandControl::~CScriptCommandControl() { Clear(); }

void CScriptCommandControl::Clear() {
  for (SCRIPT_COMMAND* rec : m_Commands) delete rec;
  m_Commands.clear();
  m_FirstOfId.clear();
  m_Position = npos;
  m_FileName.clear();
}

bool CScriptCommandControl::Load(const std::string& path) {
  Clear();
  Base::File::CFile file;
  if (file.Load(path) != 1) return false;
  const std::uint32_t size = file.GetSize();
  // A size of 0xFFFFFFFF counts as no data, and a short read empties the buffer too; both then
  // fail in ParseScriptImage() as a wrong magic.
  std::vector<std::uint8_t> bytes(size == 0xFFFFFFFFu ? 0 : size);
  if (!bytes.empty() && file.Read(bytes.data(), 1, size) != size) bytes.clear();
  file.Close();

  std::vector<SCRIPT_COMMAND> records;
  std::string error;
  if (!ParseScriptImage(bytes.data(), bytes.size(), &records, &error)) {
    DebugPrintAlways("CScriptCommandControl::Load() %s: %s", path.c_str(), error.c_str());
    return false;
  }

  // Fresh ids for records stored with id 0: the smallest ids of at least 3 that no record of the file uses
  // (one more than the largest id could wrap to 0 or meet an id read later).
  std::set<std::uint32_t> used;
  // All stored ids go in before the first fresh one is chosen, so a fresh id cannot collide with a
  // record further down: with stored ids 1, 0, 3, 0 the two zeros become 4 and 5.
  for (const SCRIPT_COMMAND& rec : records) used.insert(static_cast<std::uint32_t>(rec.line));
  std::uint32_t fresh = 3;
  m_Commands.reserve(records.size());
  for (SCRIPT_COMMAND& rec : records) {
    if (rec.line == 0) {
      while (used.count(fresh) != 0) ++fresh;
      rec.line = static_cast<std::int32_t>(fresh);
      used.insert(fresh);
    }
    // emplace() leaves an existing entry alone, so of several records with the same id the first
    // is found. It must run before the push, while m_Commands.size() is still the index of this
    // record.
    m_FirstOfId.emplace(rec.line, m_Commands.size());
    m_Commands.push_back(new SCRIPT_COMMAND(std::move(rec)));
  }
  // Links to ids that no record has are cut.
  for (SCRIPT_COMMAND* rec : m_Commands) {
    // By now used holds the fresh ids too, so a link that names one of them is kept.
    if (used.count(static_cast<std::uint32_t>(rec->next)) == 0) rec->next = 0;
    for (std::int32_t& j : rec->jump)
      if (used.count(static_cast<std::uint32_t>(j)) == 0) j = 0;
  }
  // Without a record of id 1 the position becomes npos, and Execute() returns false although the
  // load succeeded.
  Jump(1);
  m_FileName = path;
  return true;
}

std::size_t CScriptCommandControl::_Find(std::int32_t id) const {
  if (id == 0) return npos;
  const auto found = m_FirstOfId.find(id);
  return found == m_FirstOfId.end() ? npos : found->second;
}

void CScriptCommandControl::Jump(std::int32_t id) { m_Position = _Find(id); }

SCRIPT_COMMAND* CScriptCommandControl::FindCommand(std::int32_t id) {
  const std::size_t i = _Find(id);
  return i == npos ? nullptr : m_Commands[i];
}

std::int32_t CScriptCommandControl::GetNextId(std::int32_t id) {
  const SCRIPT_COMMAND* rec = FindCommand(id);
  return rec == nullptr ? 0 : rec->next;
}

std::int32_t CScriptCommandControl::_FreshId() const {
  std::set<std::uint32_t> used;
  for (const SCRIPT_COMMAND* rec : m_Commands) used.insert(static_cast<std::uint32_t>(rec->line));
  std::uint32_t fresh = 3;
  while (used.count(fresh) != 0) ++fresh;
  return static_cast<std::int32_t>(fresh);
}

std::int32_t CScriptCommandControl::GetCurrentId() {
  if (m_Position == npos) return 0;
  SCRIPT_COMMAND* rec = m_Commands[m_Position];
  if (rec->line == 0) {
    rec->line = _FreshId();
    m_FirstOfId.emplace(rec->line, m_Position);
  }
  return rec->line;
}

bool CScriptCommandControl::Execute(std::int32_t* currentId) {
  if (m_pFactory == nullptr || m_Commands.empty() || m_Position == npos) return false;
  // One more than the record count: with 3 records the limit is 4, while a walk without a cycle
  // takes at most 3 steps.
  const std::size_t limit = GetStepLimit();
  for (std::size_t step = 0;; ++step) {
    if (m_Position == npos) return true;
    if (step == limit) {
      // Every record has run once in this call without a command stopping for the frame: the flow is a cycle
      // of commands that never wait. Run again it would spin every frame, so the script ends here, with one
      // line naming the command where it was cut.
      const SCRIPT_COMMAND* at = m_Commands[m_Position];
      DebugPrintAlways("CScriptCommandControl::Execute() runaway loop: %zu steps in one frame without a stop; "
                       "the script %s ends at the command of line %d (code %d)",
                       limit, m_FileName.c_str(), static_cast<int>(at->line), static_cast<int>(at->code));
      m_Position = npos;
      return false;
    }
    SCRIPT_COMMAND* rec = m_Commands[m_Position];
    int result = 2;
    // The record with id 1 is passed over without a translator: result stays 2, so the flow goes
    // on to its next record in the same call.
    if (rec->line != 1) {
      IScriptTranslator* translator = m_pFactory->Create(rec->code);
      if (translator == nullptr) {
        DebugPrintAlways("CScriptCommandControl::Execute() IScriptTranslatorFactory::Create()に失敗");
        result = 2;
      } else {
        result = translator->Translate(rec);
        m_pFactory->Release(translator);
      }
      // Read after Translate(), so a Jump() made by the command already shows here; if that jump
      // found no record, the id is 0.
      if (currentId != nullptr) *currentId = GetCurrentId();
    }
    // Results 1 and 2 both follow next and so override a Jump() made inside Translate(); 1 then
    // stops for this frame while 2 runs on.
    if (result == 1 || result == 2) {
      const std::size_t next = _Find(rec->next);
      m_Position = next;
      if (next == npos) return true;
      if (result == 1) return true;
      continue;
    }
    // These results run on from wherever the translator left the position; without a Jump() that
    // is the same record again, and the step limit bounds the repeats.
    if (result == 4 || result >= 5) continue;
    // Other results, such as 0 or 3, stop for the frame without following next, so the next
    // Execute() runs the same record again unless the command jumped.
    return true;
  }
}

void CScriptCommandControl::RestoreAll() {
  if (m_pFactory == nullptr || m_Commands.empty()) return;
  const std::size_t limit = GetStepLimit();
  // Starts at the first stored record rather than at id 1. The walk keeps its own index, so a
  // Jump() made inside Restore() does not change its course, and the result of Restore() is
  // ignored.
  std::size_t index = 0;
  for (std::size_t step = 0; index != npos; ++step) {
    if (step == limit) {
      DebugPrintAlways("CScriptCommandControl::RestoreAll() %zu回の実行で終わらないため中断", limit);
      break;
    }
    SCRIPT_COMMAND* rec = m_Commands[index];
    IScriptTranslator* translator = m_pFactory->Create(rec->code);
    if (translator == nullptr) {
      DebugPrintAlways("CScriptCommandControl::Execute() IScriptTranslatorFactory::Create()に失敗");
    } else {
      translator->Restore(rec);
      m_pFactory->Release(translator);
    }
    index = _Find(rec->next);
  }
  Clear();
}

}  // namespace VaduZiriZOV4er::GameLibrary
