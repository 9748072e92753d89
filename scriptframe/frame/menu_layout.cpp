/*
 * Turns a menu's layout text into buttons, decorations and hover captions. NextSection finds a
 * section head, then the record loaders pull value lines in a fixed order through Text and Pair.
 * Both go through Value, whose ended flag makes a cut record fail its later reads instead of
 * running into the next section. Button records pass their trailing lines to ReadMenuCaption,
 * which fills a caption slot. A caption is owned by one slot and may be borrowed by others, so
 * showing, updating and drawing work on owners.
 */
#include "scriptframe/frame/menu_layout.h"

#include <algorithm>

#include "base/debug/debug_print.h"
#include "base/util/utility.h"

namespace VaduZiriZOV4er::GameFrameWithScript {

namespace {

bool StartsWith(const std::string& text, std::string_view head) {
  return text.size() >= head.size() && text.compare(0, head.size(), head) == 0;
}

}  // namespace

// ---- CMenuLayoutReader ----------------------------------------------------------------------------------------

CMenuLayoutReader::CMenuLayoutReader(std::string owner, std::string file, Match match)
    : m_Owner(std::move(owner)), m_File(std::move(file)), m_Match(match) {}

bool CMenuLayoutReader::Open() {
  m_Line = 0;
  m_Ended = true;
  m_bSectionFound = false;
  if (m_Reader.Load(m_File)) return true;
  DebugPrintOnce(Base::GetFullPath(m_File), "%s: レイアウトファイルを開けません: %s (%s)", m_Owner.c_str(), m_File.c_str(),
                 m_Reader.GetFault().c_str());
  return false;
}

// Parses each raw line with a reader of its own. Lines that yield no fields are passed over but
// still counted, so log lines name the true line. At the end of the file the fields may keep the
// caller's old text, which is why Value clears them itself.
bool CMenuLayoutReader::_NextLine(std::string* fields, int count) {
  std::string raw;
  while (m_Reader.ReadRawLine(raw)) {
    ++m_Line;
    Base::File::CScriptReader one;
    for (int i = 0; i < count; ++i) fields[i].clear();
    if (one.LoadMemory(static_cast<std::uint32_t>(raw.size()), raw.data()) && one.ReadLine(fields, count)) return true;
  }
  return false;
}

// Scans on from the current line, so a caller that left value lines unread has to call SkipRest
// first, or one of them could pass for a head. With prefix matching the order of names counts:
// "#item1" listed before "#item10" takes the heads of both.
int CMenuLayoutReader::NextSection(const std::vector<std::string_view>& names) {
  m_Ended = true;
  std::string head;
  while (_NextLine(&head, 1)) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      const bool found = m_Match == Match::kPrefix ? StartsWith(head, names[i]) : head == names[i];
      if (!found) continue;
      m_Ended = false;
      // Kept for the whole file, so the usual -1 after the last section is not logged as an
      // unusable file.
      m_bSectionFound = true;
      return static_cast<int>(i);
    }
  }
  // Nothing of the screen is in the file (some other text, or one cut short before its first section).
  if (!m_bSectionFound)
    DebugPrintOnce(Base::GetFullPath(m_File), "%s: レイアウトファイルを読めません: %s (%s)", m_Owner.c_str(), m_File.c_str(),
                   Base::File::CScriptReader::kNothingUsable);
  return -1;
}

bool CMenuLayoutReader::Value(std::string* fields, int count) {
  for (int i = 0; i < count; ++i) fields[i].clear();
  if (m_Ended) return false;
  // The "##" line is consumed here, and its text is wiped so that it cannot pass for a value.
  if (!_NextLine(fields, count) || StartsWith(fields[0], kSectionEnd)) {
    for (int i = 0; i < count; ++i) fields[i].clear();
    m_Ended = true;
    return false;
  }
  return true;
}

// Both outputs are written even when the section has ended, as 0. A line of 1500000 and 20 gives
// 1000000 and 20, and one log line with the original texts.
bool CMenuLayoutReader::Pair(std::int32_t* a, std::int32_t* b) {
  std::string fields[2];
  const bool read = Value(fields, 2);
  std::int32_t* out[2] = {a, b};
  bool clamped = false;
  for (int i = 0; i < 2; ++i) {
    const int value = Base::StringToInt(fields[i]);
    *out[i] = std::clamp(value, -kCoordinateLimit, kCoordinateLimit);
    clamped = clamped || *out[i] != value;
  }
  if (clamped) Log("数値が範囲外です: " + fields[0] + ", " + fields[1]);
  return read;
}

bool CMenuLayoutReader::Text(std::string* text) {
  std::string fields[1];
  const bool read = Value(fields, 1);
  *text = fields[0];
  return read;
}

// Without the check of m_Ended, a section already closed by its "##" would cost the whole section
// after it.
void CMenuLayoutReader::SkipRest() {
  std::string field;
  while (!m_Ended && _NextLine(&field, 1)) {
    if (StartsWith(field, kSectionEnd)) break;
  }
  m_Ended = true;
}

void CMenuLayoutReader::Log(const std::string& what) const {
  DebugPrintAlways("%s %s(%d): %s", m_Owner.c_str(), m_File.c_str(), m_Line, what.c_str());
}

bool CMenuLayoutReader::CutShort(const char* what) {
  Log(std::string("セクションが途中で終わっています (") + what + ")");
  return false;
}

// ---- CMenuCaptions --------------------------------------------------------------------------------------------

GameBase::CMotionTextureBase* CreateCaptionMotion(int kind) {
  // None, fade, and the zoom fades 10, 9, 12 and 11 in the factory's numbering.
  static constexpr int kFactoryKinds[kCaptionKindCount] = {0, 1, 21, 19, 25, 23};
  // Tested before the table is indexed. The caller owns the object returned; Setup puts it into
  // the slot's unique_ptr.
  if (kind < 0 || kind >= kCaptionKindCount) return nullptr;
  GameBase::CMotionTextureFactory factory;
  return factory.Create(kFactoryKinds[kind]);
}

CMenuCaptions::CMenuCaptions(GameBase::CTexturePool* pool, int slotCount)
    : m_pPool(pool), m_Slots(static_cast<std::size_t>(slotCount)) {
  for (Slot& slot : m_Slots) slot.texture.SetPool(pool);
}

CMenuCaptions::~CMenuCaptions() { Release(); }

void CMenuCaptions::Setup(int k, const std::string& file, int x, int y, int kind) {
  if (k < 0 || k >= GetCount()) return;
  Slot& slot = m_Slots[static_cast<std::size_t>(k)];
  // The old caption goes before its texture, whose pointer it was given. Emptying the slot first
  // means that a later failure leaves it without a caption rather than with the old one.
  slot.caption.reset();
  slot.texture.Release();
  slot.name.clear();
  slot.share = -1;
  // Slots that showed the caption that went would otherwise show whatever k gets next.
  for (Slot& other : m_Slots) {
    if (other.share == k) other.share = -1;
  }
  if (file.empty() || kind < 0 || kind >= kCaptionKindCount) return;
  // Only slots with a caption of their own are candidates, so a share is one step long and
  // GetOwner need not follow a chain. The kind is not compared: a sharer moves as the owner's kind
  // says.
  for (int i = GetCount() - 1; i >= 0; --i) {
    const Slot& other = m_Slots[static_cast<std::size_t>(i)];
    if (i == k || !other.caption || other.name != file) continue;
    const POINT pos = other.caption->GetPos();
    if (pos.x != x || pos.y != y) continue;
    slot.share = i;
    return;
  }
  slot.name = file;
  if (!slot.texture.Take("CMenuCaptions::Setup()", file, false)) return;
  slot.caption.reset(CreateCaptionMotion(kind));
  if (!slot.caption) return;
  slot.caption->SetTexture(slot.texture.Get());
  slot.caption->SetPos(x, y);
  slot.caption->SetAlpha(255);
  slot.caption->SetMotionFrame(kMotionFrames);
  // Show moves in a caption that is not visible, so a new one has to begin hidden.
  slot.caption->Hide();
}

int CMenuCaptions::GetOwner(int k) const {
  if (k < 0 || k >= GetCount()) return -1;
  const Slot& slot = m_Slots[static_cast<std::size_t>(k)];
  if (slot.caption) return k;
  if (slot.share >= 0 && m_Slots[static_cast<std::size_t>(slot.share)].caption) return slot.share;
  return -1;
}

GameBase::CMotionTextureBase* CMenuCaptions::Get(int k) const {
  const int owner = GetOwner(k);
  return owner >= 0 ? m_Slots[static_cast<std::size_t>(owner)].caption.get() : nullptr;
}

// If slots 2 and 5 both show the caption of 5, Show(2) marks it in at i = 2, and the pass at i = 5
// leaves that mark alone. A k out of range, such as -1, marks nothing in, so every shown caption
// moves out.
void CMenuCaptions::Show(int k) {
  // One mark per caption: in (the pointed slot's) wins over out.
  enum Mark : std::uint8_t { kNone, kOut, kIn };
  std::vector<Mark> marks(m_Slots.size(), kNone);
  for (int i = 0; i < GetCount(); ++i) {
    const int owner = GetOwner(i);
    if (owner < 0) continue;
    Mark& mark = marks[static_cast<std::size_t>(owner)];
    if (i == k) {
      mark = kIn;
    } else if (mark != kIn) {
      mark = kOut;
    }
  }
  for (std::size_t i = 0; i < m_Slots.size(); ++i) {
    GameBase::CMotionTextureBase* caption = m_Slots[i].caption.get();
    // Only slots named by GetOwner carry a mark, so caption is not null here. One already in or on
    // its way in is left alone, so repeated calls for the same slot do not restart its motion.
    if (marks[i] == kIn && !(caption->IsVisible() && !caption->IsMovingOut())) caption->StartIn();
    if (marks[i] == kOut && caption->IsVisible() && !caption->IsMovingOut()) caption->StartOut();
  }
}

void CMenuCaptions::HideAll() {
  _ForEach([](GameBase::CMotionTextureBase& caption) {
    if (caption.IsVisible() && !caption.IsMovingOut()) caption.StartOut();
  });
}

// Visits owners only, so a shared caption is updated and drawn once, however many slots point at
// it.
template <typename Fn>
void CMenuCaptions::_ForEach(Fn fn) {
  for (Slot& slot : m_Slots) {
    if (slot.caption) fn(*slot.caption);
  }
}

void CMenuCaptions::Update() {
  _ForEach([](GameBase::CMotionTextureBase& caption) { caption.Update(); });
}
void CMenuCaptions::Draw() {
  _ForEach([](GameBase::CMotionTextureBase& caption) { caption.Draw(); });
}
void CMenuCaptions::OnResetDevice() {
  _ForEach([](GameBase::CMotionTextureBase& caption) { caption.OnResetDevice(); });
}
void CMenuCaptions::Suspend() {
  _ForEach([](GameBase::CMotionTextureBase& caption) { caption.Suspend(); });
}
void CMenuCaptions::Resume() {
  _ForEach([](GameBase::CMotionTextureBase& caption) { caption.Resume(); });
}

void CMenuCaptions::Release() {
  for (Slot& slot : m_Slots) {
    slot.caption.reset();
    slot.texture.Release();
    slot.name.clear();
    slot.share = -1;
  }
}

// ---- records --------------------------------------------------------------------------------------------------

namespace {

bool GridIsEmpty(CMenuLayoutReader& reader, std::int32_t cols, std::int32_t rows) {
  if (cols > 0 && rows > 0) return false;
  reader.Log("分割数が 0 以下です: " + std::to_string(cols) + " x " + std::to_string(rows));
  return true;
}

}  // namespace

bool ReadMenuCaption(CMenuLayoutReader& reader, CMenuCaptions& captions, int slot) {
  std::string file, ignored, kindField;
  std::int32_t x = 0, y = 0;
  // Cleared before reading, so a cut record or a bad kind cannot leave the caption of an earlier
  // section in the slot.
  captions.Setup(slot, std::string(), 0, 0, 0);
  if (!reader.Text(&file)) return false;  // a record without a caption
  // The two ignored lines still have to be read, or the kind would come from the wrong line.
  if (!reader.Pair(&x, &y) || !reader.Text(&ignored) || !reader.Text(&ignored) || !reader.Text(&kindField)) {
    return reader.CutShort("キャプション");
  }
  const int kind = Base::StringToInt(kindField);
  if (kind < 0 || kind >= kCaptionKindCount) {
    reader.Log("キャプションの種類が範囲外です: " + std::to_string(kind));
    return false;
  }
  captions.Setup(slot, file, x, y, kind);
  return true;
}

void LoadMenuButton(CMenuLayoutReader& reader, CGameScript_ButtonSpriteTask& button, int kind, CMenuCaptions& captions,
                    int captionSlot) {
  std::string file;
  std::int32_t x = 0, y = 0, cols = 0, rows = 0;
  std::int32_t cells[GameBase::CButton::kLookCount][2] = {};
  bool whole = reader.Text(&file) && reader.Pair(&x, &y) && reader.Pair(&cols, &rows);
  // After the first failed read no further pairs are asked for. A record that ends after its third
  // look keeps 0, 0 for the last two, and the button is still loaded.
  for (auto& cell : cells) whole = whole && reader.Pair(&cell[0], &cell[1]);
  if (!whole) reader.CutShort("ボタン");
  // An empty file name leaves the button and its caption slot as they were.
  if (file.empty()) return;
  if (GridIsEmpty(reader, cols, rows)) {
    // An earlier section may have loaded this button, so an empty grid has to release it.
    button.Release();
  } else if (button.Load(kind, file, true, cols, rows, cells[0][0], cells[0][1], cells[1][0], cells[1][1],
                         cells[2][0], cells[2][1], cells[3][0], cells[3][1], cells[4][0], cells[4][1])) {
    button.SetPos(x, y);
    button.SetAlpha(255);
  }
  // A record cut among its looks sets up no caption.
  if (whole) {
    ReadMenuCaption(reader, captions, captionSlot);
  } else {
    captions.Setup(captionSlot, std::string(), 0, 0, 0);
  }
}

// Unlike a button, a decoration needs all its value lines: a missing cell line already drops it.
// The caller owns the result.
std::unique_ptr<CGameScript_DivideSpriteTask> LoadMenuObject(CMenuLayoutReader& reader,
                                                             GameBase::CTexturePool* pool, bool colorKey) {
  std::string file;
  std::int32_t x = 0, y = 0, cols = 0, rows = 0, col = 0, row = 0;
  if (!reader.Text(&file) || !reader.Pair(&x, &y) || !reader.Pair(&cols, &rows) || !reader.Pair(&col, &row)) {
    reader.CutShort("画像");
    return nullptr;
  }
  if (GridIsEmpty(reader, cols, rows)) return nullptr;
  auto object = std::make_unique<CGameScript_DivideSpriteTask>(pool);
  if (!object->Load(file, colorKey, cols, rows)) return nullptr;
  object->m_Transform.x = x;
  object->m_Transform.y = y;
  object->m_CellCol = col;
  object->m_CellRow = row;
  object->SetAlpha(255);
  return object;
}

}  // namespace VaduZiriZOV4er::GameFrameWithScript
