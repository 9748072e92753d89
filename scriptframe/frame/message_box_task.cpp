/*
 * Turns a text layout into a modal box with buttons and slides it in and out. The constructor
 * parses the sections into m_Layouts once; Open then takes the pictures for one kind, and Show and
 * Hide start the slides. m_State goes from closed through opening, open and closing back to
 * closed, and Update makes the steps that end a slide. Each frame the owner calls SetPointer, then
 * Update, then polls the buttons. Draw reads the same state and counters, so box, buttons and
 * backdrop move and fade together.
 */
#include "scriptframe/frame/message_box_task.h"

#include <cctype>

#include "base/debug/debug_print.h"
#include "base/file/script_reader.h"
#include "base/math/matrix.h"
#include "base/util/utility.h"
#include "platform/d3d8/d3d8.h"

namespace VaduZiriZOV4er::GameFrameWithScript {

namespace {

namespace G3D = Base::Graphics::Graphics3D;

// The position in this table is the kind and also the index into m_Layouts, so it has to follow
// the order of the Kind enum.
constexpr const char* kSectionNames[CGameScript_MessageBoxTask::kKindCount] = {
    "#msgbox_exit", "#msgbox_gototitle", "#msgbox_moresave"};
constexpr const char* kSectionEnd = "##";
constexpr int kBoxLines = 4;
// One picture line, one position, one grid and five cells.
constexpr int kButtonLines = 8;
constexpr std::uint32_t kMessageBoxTaskOpaqueWhite = 0xFFFFFFFFu;

// Decimal with an optional sign; an empty field counts (as 0).
bool IsDecimal(const std::string& text) {
  std::size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  // Reached with nothing after the sign: "" is accepted, while a lone "-" is not.
  if (i == text.size()) return text.empty();
  for (; i < text.size(); ++i) {
    // isdigit is undefined for negative values, which a plain char can hold for bytes above 127,
    // hence the cast.
    if (std::isdigit(static_cast<unsigned char>(text[i])) == 0) return false;
  }
  return true;
}

// Reads the layout file line by line, keeping the line number for what it logs.
class LayoutParser {
 public:
  using Layout = CGameScript_MessageBoxTask::Layout;
  using Point = CGameScript_MessageBoxTask::Point;

  LayoutParser(const std::string& file, Layout* layouts) : m_File(file), m_pLayouts(layouts) {}

  void Run(Base::File::CScriptReader& reader) {
    std::string raw;
    while (reader.ReadRawLine(raw)) {
      ++m_Line;
      std::string fields[2];
      Base::File::CScriptReader one;
      // Every raw line gets its own small reader, so m_Line also counts lines that yield no
      // fields. Those lines are skipped without advancing m_Index.
      if (!one.LoadMemory(static_cast<std::uint32_t>(raw.size()), raw.data()) || !one.ReadLine(fields, 2)) continue;
      _Take(fields);
    }
    _EndSection();
  }

 private:
  void _Take(const std::string (&fields)[2]) {
    // Between sections only a known section name has an effect; other lines are ignored.
    if (m_pCurrent == nullptr) {
      for (int kind = 0; kind < CGameScript_MessageBoxTask::kKindCount; ++kind) {
        if (fields[0] != kSectionNames[kind]) continue;
        // A later section of the same kind replaces the earlier one.
        m_pCurrent = &m_pLayouts[kind];
        *m_pCurrent = Layout{};
        m_Index = 0;
        m_TooMany = false;
      }
      return;
    }
    // Only the first two characters are compared, so "##end" closes a section too. A section name
    // met before that is counted as a data line.
    if (fields[0].compare(0, 2, kSectionEnd) == 0) {
      _EndSection();
      return;
    }
    const int index = m_Index++;
    if (index < kBoxLines) {
      Layout& l = *m_pCurrent;
      if (index == 0) l.image = fields[0];
      if (index == 1) l.pos = _Pair(fields);
      if (index == 2) l.grid = _Pair(fields);
      if (index == 3) l.cell = _Pair(fields);
      return;
    }
    const int button = (index - kBoxLines) / kButtonLines;
    const int line = (index - kBoxLines) % kButtonLines;
    if (button >= CGameScript_MessageBoxTask::kButtonCount) {
      // m_TooMany limits this message to one per section, however many lines follow.
      if (!m_TooMany) _Log("ボタンは 10 個までです");
      m_TooMany = true;
      return;
    }
    CGameScript_MessageBoxTask::ButtonLayout& b = m_pCurrent->buttons[button];
    if (line == 0) {
      b.image = fields[0];
    } else if (line == 1) {
      b.pos = _Pair(fields);
    } else if (line == 2) {
      b.grid = _Pair(fields);
    } else {
      b.cells[line - 3] = _Pair(fields);
    }
  }

  // The section ends at "##" or the end of the file; inside a record it was cut short.
  void _EndSection() {
    // Run calls this once more after the last line; a section already closed by "##" has cleared
    // m_pCurrent, so nothing is logged twice.
    if (m_pCurrent == nullptr) return;
    // An index of 4 is a whole box without buttons and 20 is one with two; 18 leaves 14 % 8 = 6
    // lines of an unfinished button. Surplus buttons have been reported already, so they do not
    // count as cut.
    const bool cut = m_Index < kBoxLines || (!m_TooMany && (m_Index - kBoxLines) % kButtonLines != 0);
    if (cut) _Log("項目が足りません");
    m_pCurrent = nullptr;
  }

  Point _Pair(const std::string (&fields)[2]) {
    for (const std::string& f : fields) {
      // A bad field is only reported; the conversion below still runs on it.
      if (!IsDecimal(f)) _Log(("数値ではありません : " + f).c_str());
    }
    return Point{Base::StringToInt(fields[0]), Base::StringToInt(fields[1])};
  }

  void _Log(const char* what) {
    DebugPrintAlways("CGameScript_MessageBoxTask %s(%d): %s", m_File.c_str(), m_Line, what);
  }

  std::string m_File;
  Layout* m_pLayouts;
  Layout* m_pCurrent = nullptr;
  // Data lines taken in the current section, unlike m_Line, which counts through the whole file.
  int m_Index = 0;
  int m_Line = 0;
  bool m_TooMany = false;
};

}  // namespace

CGameScript_MessageBoxTask::CGameScript_MessageBoxTask(GameBase::CTexturePool* pool, int screenWidth,
                                                       int screenHeight, const std::string& file)
    : m_pPool(pool), m_ScreenWidth(screenWidth), m_ScreenHeight(screenHeight), m_BoxTexture(pool) {
  // The slots are default-constructed inside the array, so each texture has to be given the pool
  // before Open can take pictures through it.
  for (Slot& slot : m_Slots) slot.texture.SetPool(pool);
  _ReadLayouts(file);
  _MakeBackdrop();
}

CGameScript_MessageBoxTask::~CGameScript_MessageBoxTask() { Release(); }

void CGameScript_MessageBoxTask::_ReadLayouts(const std::string& file) {
  Base::File::CScriptReader reader;
  if (!reader.Load(file)) {
    // No file: no box, and the owners act without asking. A file that is there but no text is named.
    if (!reader.IsUnopened())
      DebugPrintOnce(Base::GetFullPath(file), "CGameScript_MessageBoxTask: %s cannot be read (%s); no box is shown", file.c_str(),
                     reader.GetFault().c_str());
    return;
  }
  LayoutParser(file, m_Layouts).Run(reader);
}

// A small single-colour texture is enough, because Draw stretches it over the screen. If Create
// fails, Draw leaves the backdrop out and the box still works.
void CGameScript_MessageBoxTask::_MakeBackdrop() {
  m_Backdrop.Release();
  if (m_Backdrop.Create(kBackdropSize, kBackdropSize, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false)) {
    m_Backdrop.Fill(kBackdropColour);
  }
}

bool CGameScript_MessageBoxTask::Open(int kind) {
  // Whatever was open or sliding is dropped at once, without a closing slide, even when the new
  // kind turns out to be invalid.
  Release();
  if (kind < 0 || kind >= kKindCount) return false;
  const Layout& layout = m_Layouts[kind];
  if (layout.image.empty() || !m_BoxTexture.Take("CGameScript_MessageBoxTask::Open()", layout.image, true)) {
    Release();
    return false;
  }
  m_Box.m_pTexture = m_BoxTexture.Get();
  m_Box.m_Cols = layout.grid.x;
  m_Box.m_Rows = layout.grid.y;
  m_BoxPos = layout.pos;
  for (int i = 0; i < kButtonCount; ++i) {
    const ButtonLayout& b = layout.buttons[i];
    Slot& slot = m_Slots[static_cast<std::size_t>(i)];
    // A button without a usable picture is left out and its slot stays null; the box still opens
    // with the others.
    if (b.image.empty() || !slot.texture.Take("CGameScript_MessageBoxTask::Open()", b.image, true)) continue;
    auto button = std::make_unique<GameBase::CButton>();
    const Point* c = b.cells;
    if (!button->Create(slot.texture.Get(), b.grid.x, b.grid.y, c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y,
                        c[3].x, c[3].y, c[4].x, c[4].y)) {
      slot.texture.Release();
      continue;
    }
    button->SetPos(b.pos.x, b.pos.y);
    button->SetAutoPushUp(false);
    button->SetEnablePushDown(true);
    button->SetEnablePushUp(false);
    slot.button = std::move(button);
  }
  // Set only on success, so m_Kind names a valid layout whenever m_Loaded is true. The state stays
  // closed until Show.
  m_Kind = kind;
  m_Loaded = true;
  return true;
}

void CGameScript_MessageBoxTask::Release() {
  // The box and the buttons use textures held by the pooled handles, so they let go of them before
  // the handles are released.
  m_Box.m_pTexture = nullptr;
  m_BoxTexture.Release();
  for (Slot& slot : m_Slots) {
    if (slot.button) slot.button->Release();
    slot.button.reset();
    slot.texture.Release();
  }
  m_State = kClosed;
  m_Loaded = false;
}

// Open has to come first: without it the state would advance, but Draw shows nothing while
// m_Loaded is false.
void CGameScript_MessageBoxTask::Show() {
  if (IsOpen()) return;
  m_State = kOpening;
  m_Offset.Set(-kSlideDistance, 0, -kSlideFrames);  // a reversed quadratic: fast first, easing into place
  m_Alpha.Set(0, 255, kSlideFrames);
}

// Hiding during the opening slide starts from offset 0 and alpha 255, not from where the slide
// stood.
void CGameScript_MessageBoxTask::Hide() {
  if (!IsOpen()) return;
  m_State = kClosing;
  m_Offset.Set(0, kSlideDistance, kSlideFrames);
  m_Alpha.Set(255, 0, kSlideFrames);
}

GameBase::CButton* CGameScript_MessageBoxTask::_Button(int index) const {
  if (index < 0 || index >= kButtonCount) return nullptr;
  return m_Slots[static_cast<std::size_t>(index)].button.get();
}

void CGameScript_MessageBoxTask::SetPointer(bool click, int x, int y) {
  // IsOpen would be wrong here, since it also covers the opening slide, when a click must not
  // count.
  const bool open = m_State == kOpen;
  for (Slot& slot : m_Slots) {
    if (!slot.button) continue;
    if (open) {
      slot.button->UpdateInput(x, y, click);
    } else {
      slot.button->UpdateInput(kNowhere, kNowhere, false);
    }
  }
}

bool CGameScript_MessageBoxTask::IsButtonPointedFirst(int index) {
  GameBase::CButton* button = _Button(index);
  return button != nullptr && button->IsIntersectMouseFirst();
}

bool CGameScript_MessageBoxTask::IsButtonPushDown(int index) {
  GameBase::CButton* button = _Button(index);
  return button != nullptr && button->IsPushDown();
}

void CGameScript_MessageBoxTask::Update() {
  if (IsFading()) {
    m_Offset.Next();
    m_Alpha.Next();
    if (m_Offset.IsEnd() && m_Alpha.IsEnd()) {
      if (m_State == kOpening) {
        m_State = kOpen;
      } else {
        // Release also empties the slots, so the loop below finds no buttons in this frame.
        Release();
      }
    }
  }
  for (Slot& slot : m_Slots) {
    if (slot.button) slot.button->Update();
  }
}

void CGameScript_MessageBoxTask::Draw() {
  if (!m_Loaded || m_State == kClosed) return;
  const G3D::RectF screen{0.0f, 0.0f, static_cast<float>(m_ScreenWidth), static_cast<float>(m_ScreenHeight)};
  const G3D::RectF whole{0.0f, 0.0f, static_cast<float>(kBackdropSize), static_cast<float>(kBackdropSize)};
  const Point& cell = m_Layouts[m_Kind].cell;
  const float x = static_cast<float>(m_BoxPos.x);
  const float y = static_cast<float>(m_BoxPos.y);
  if (m_State == kOpen) {
    if (m_Backdrop.IsCreated()) m_Backdrop.DrawStretch(screen, whole, kMessageBoxTaskOpaqueWhite);
    m_Box.Draw(cell.x, cell.y, x, y, kMessageBoxTaskOpaqueWhite);
    for (Slot& slot : m_Slots) {
      if (slot.button) slot.button->Draw(kMessageBoxTaskOpaqueWhite);
    }
    return;
  }
  const int offset = m_Offset.GetValue();
  // The alpha goes into the top byte over white: 128 gives 0x80FFFFFF, which fades the pictures
  // without tinting them.
  const std::uint32_t colour = (static_cast<std::uint32_t>(m_Alpha.GetValue()) << 24) | 0xFFFFFFu;
  if (m_Backdrop.IsCreated()) m_Backdrop.DrawStretch(screen, whole, colour);
  m_Box.Draw(cell.x, cell.y, x, y + static_cast<float>(offset), colour);
  Base::Math::Matrix4x4 shift;
  // Buttons keep their fixed positions, so the slide reaches them as a matrix. The offset is the
  // one added to the box's y, which keeps them in place on it.
  Base::Math::MatrixTranslation(shift, 0.0f, static_cast<float>(offset), 0.0f);
  for (Slot& slot : m_Slots) {
    if (slot.button) slot.button->DrawMatrix(colour, shift);
  }
}

// State and counters are left alone, so a slide carries on where it was.
void CGameScript_MessageBoxTask::OnResetDevice() {
  if (m_Loaded) {
    for (Slot& slot : m_Slots) {
      if (slot.button) slot.button->Recreate();
    }
  }
  _MakeBackdrop();
}

}  // namespace VaduZiriZOV4er::GameFrameWithScript
