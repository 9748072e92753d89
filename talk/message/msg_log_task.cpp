/*
 * Keeps past messages newest first and, while the page is open, shows them as a scrolling list
 * with one voice button per spoken line. PushLog fills the list; Open copies it into page entries,
 * with index 0 the newest, and these live until Close. The scroll position counts entries away
 * from the newest: it changes at once, while an animated pixel offset glides after it. HandleInput
 * records the pointer and button states and Update then acts on them, so input has to come before
 * Update in a frame. Initialize must run before the first Open, because it sets the lower end of
 * the thumb's travel.
 */
#include "talk/message/msg_log_task.h"

#include <algorithm>

#include "base/math/matrix.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

namespace VaduZiriZOV4er::GameLibrary {

using Base::Graphics::Graphics3D::CTextureMulti;
using Base::Math::Matrix4x4;

namespace {

constexpr int kLayoutWidth = 1280;
constexpr int kVoiceCategory = 3;  // the sound category of the voices
constexpr int kMsgLogTaskNoPointer = -9999;
constexpr std::uint32_t kMsgLogTaskWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kBackdropColour = 0xB4FFFFFFu;  // alpha 180

// Layout of the 1280-wide page.
constexpr float kNameX = 139.0f;
constexpr int kNameBottom = 555;  // the name of the newest entry on a full page
constexpr int kTextBottom = 585;
constexpr float kVoiceX = 1125.0f;
constexpr float kNoVoiceX = -9999.0f;
constexpr float kTrackX = 1193.0f;
constexpr float kTrackY = 109.0f;
constexpr float kThumbX = 1194.0f;
constexpr float kThumbTravelTop = 110.0f;
constexpr float kThumbTravelBottom = 610.0f;
constexpr float kArrowX = 1184.0f;
constexpr float kArrowY[CTalkMsgLogTask::kArrowCount] = {21.0f, 57.0f, 633.0f, 669.0f};
constexpr float kReturnX = 1228.0f;
constexpr float kReturnY = 17.0f;
constexpr float kSeparatorX = 127.0f;
constexpr float kSeparatorBelowName = 161.0f;
constexpr float kDrawnAbove = -109.0f;  // an entry is drawn while its name lies strictly between these
constexpr float kDrawnBelow = 887.0f;
constexpr int kVoiceColumn = 4;   // of the button sheet
constexpr int kReturnColumn = 2;  // of the button sheet
constexpr int kButtonSheetCols = 6;
constexpr int kButtonSheetRows = 5;
constexpr int kArrowSheetCols = 4;
constexpr int kArrowSheetRows = 5;

// The right and bottom edges are excluded, so rectangles that touch never both claim a pixel. The
// rectangle and the pointer must both be in screen pixels.
bool Inside(const Base::Graphics::Graphics3D::RectF& r, int x, int y) {
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  return fx >= r.left && fx < r.right && fy >= r.top && fy < r.bottom;
}

// Column col of a sheet, rows 0-4 for the five looks.
bool CreateColumn(GameBase::CButton& button, CTextureMulti& sheet, int cols, int rows, int col) {
  return button.Create(sheet.IsCreated() ? &sheet : nullptr, cols, rows, col, 0, col, 1, col, 2, col, 3, col, 4);
}

// x and y are already screen pixels; only the picture's size is multiplied. The two factors are
// separate so that a picture can be widened without growing in height, as the separator is.
void DrawScaled(CTextureMulti& picture, float x, float y, float sx, float sy, std::uint32_t colour) {
  if (!picture.IsCreated()) return;
  const SIZE size = picture.GetSize();
  const float w = static_cast<float>(size.cx), h = static_cast<float>(size.cy);
  picture.DrawStretch({x, y, x + w * sx, y + h * sy}, {0.0f, 0.0f, w, h}, colour);
}

}  // namespace

CTalkMsgLogTask::CTalkMsgLogTask(ITalkMessageHost* host) : mediator(host) {
  m_Scroll.Set(0, 0, 1);
  m_Scroll.SetStep(1);  // at rest at 0
}

CTalkMsgLogTask::~CTalkMsgLogTask() { Close(); }

// Turns layout pixels into screen pixels: a 1920-pixel-wide screen gives 1.5. Without a host, a
// settings record or a positive width it is 1, so the layout numbers are used as they stand.
float CTalkMsgLogTask::_Scale() const {
  const CConfigData* config = m_pMediator != nullptr ? m_pMediator->GetConfigData() : nullptr;
  const int width = config != nullptr ? config->GetScreenWidth() : 0;
  return width > 0 ? static_cast<float>(width) / static_cast<float>(kLayoutWidth) : 1.0f;
}

// Without a settings record every entry reads as 0, so Open then treats the voices as switched
// off.
int CTalkMsgLogTask::_Setting(int n) const {
  const CConfigData* config = m_pMediator != nullptr ? m_pMediator->GetConfigData() : nullptr;
  return config != nullptr ? config->GetSetting(n) : 0;
}

// ---- the list ----------------------------------------------------------------------------------------------

void CTalkMsgLogTask::SetCapacity(int capacity) {
  // A lowered capacity does not shorten the list here; the surplus goes with the next PushLog.
  // With capacity 0 each pushed message is dropped again at once.
  m_Capacity = std::clamp(capacity, 0, static_cast<int>(TalkMessageManagerData::kMaxLogCapacity));
}

void CTalkMsgLogTask::PushLog(const MSG_INFO& message) {
  m_Log.push_front(message);
  while (m_Log.size() > static_cast<std::size_t>(m_Capacity)) m_Log.pop_back();
}

// ---- buttons and scroll bar --------------------------------------------------------------------------------

void CTalkMsgLogTask::_Place(GameBase::CButton& button, float x, float y) {
  // Takes layout pixels and truncates after scaling: at 1.5, a y of 21 becomes 31.5 and then 31.
  const float s = _Scale();
  _PlaceAt(button, static_cast<int>(x * s), static_cast<int>(y * s));
}

// Takes screen pixels. The cell size is in picture pixels and the button is drawn through a
// scaling matrix, so the hit rectangle has to be scaled here as well. Moving a button by any other
// way would leave its hit area behind.
void CTalkMsgLogTask::_PlaceAt(GameBase::CButton& button, int x, int y) {
  const float s = _Scale();
  button.SetPos(x, y);
  const SIZE cell = button.GetSize();
  button.SetIntersectRect(x, y, x + static_cast<int>(static_cast<float>(cell.cx) * s),
                          y + static_cast<int>(static_cast<float>(cell.cy) * s));
}

void CTalkMsgLogTask::_UpdateThumb() {
  // At position 0 the thumb rests at the lower end of its travel; each entry towards the older
  // ones lifts it by one thumb step.
  m_Thumb.bottom = m_ThumbTravelBottom - static_cast<float>(m_Position) * m_ThumbStep;
  m_Thumb.top = m_Thumb.bottom - m_ThumbLength;
}

// Starts from the offset shown now and not from the former target, so a request during a running
// scroll redirects it without a jump. The offset is in layout pixels; Update and Draw scale it.
void CTalkMsgLogTask::_Scroll() { m_Scroll.Set(m_Scroll.GetValue(), m_Position * kEntryPitch, -kScrollFrames); }

// ---- ITask -------------------------------------------------------------------------------------------------

void CTalkMsgLogTask::Initialize() {
  const CConfigData* config = m_pMediator != nullptr ? m_pMediator->GetConfigData() : nullptr;
  // The factor becomes a level in thousandths: 0.5 gives 500. Without a settings record the level
  // is the full 1000.
  const int effectLevel = config != nullptr ? static_cast<int>(config->GetVolumeFactor(1) * 1000.0f) : 1000;
  m_OverSound.Load("sys\\button01.ogg");
  m_ClickSound.Load("sys\\button00.ogg");
  m_OverSound.SetVolumeLevel(effectLevel);
  m_ClickSound.SetVolumeLevel(effectLevel);

  const float s = _Scale();
  m_ThumbTravelBottom = kThumbTravelBottom * s;
  m_ThumbTravelTop = kThumbTravelTop * s;
  m_PicturesLoaded = false;  // loaded again when the page next opens
  m_Scroll.Set(0, 0, 1);
  m_Scroll.SetStep(1);
}

void CTalkMsgLogTask::_LoadPictures() {
  if (m_PicturesLoaded) return;
  // Set before the loads and whatever their result, so a file that fails is not tried again at
  // each Open. The drawing code skips pictures that were not created.
  m_PicturesLoaded = true;
  const struct {
    CTextureMulti* picture;
    const char* file;
  } pictures[] = {{&m_Backdrop, "sys\\black.bmp"},      {&m_ButtonSheet, "obj\\h000_001.bmp"},
                  {&m_Separator, "obj\\p000_000.bmp"},  {&m_TrackPicture, "obj\\p000_001.bmp"},
                  {&m_ThumbPicture, "obj\\p000_002.bmp"}, {&m_ArrowSheet, "obj\\p001_000.bmp"}};
  for (const auto& p : pictures) {
    p.picture->Release();
    p.picture->LoadFromFile(p.file, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false);
  }
  for (int c = 0; c < kArrowCount; ++c) {
    // The index serves three things at once: the button's slot, its column in the sheet and its
    // entry in kArrowY. Reordering one means reordering all of them.
    GameBase::CButton& arrow = m_Arrows[static_cast<std::size_t>(c)];
    CreateColumn(arrow, m_ArrowSheet, kArrowSheetCols, kArrowSheetRows, c);
    arrow.SetAutoPushUp(false);  // stays pushed until the scroll has ended
    arrow.SetEnablePushDown(true);
    arrow.SetEnablePushUp(false);
    _Place(arrow, kArrowX, kArrowY[c]);
  }
  CreateColumn(m_Return, m_ButtonSheet, kButtonSheetCols, kButtonSheetRows, kReturnColumn);
  m_Return.SetAutoPushUp(true);
  m_Return.SetEnablePushDown(true);
  m_Return.SetEnablePushUp(false);
  _Place(m_Return, kReturnX, kReturnY);
  m_Return.PushUp();
}

// ---- the page ----------------------------------------------------------------------------------------------

CTalkMsgLogTask::PageEntry* CTalkMsgLogTask::GetEntry(int index) {
  // The pointer holds only until the next Open or Close, since both destroy the entries.
  return _HasEntry(index) ? m_Entries[static_cast<std::size_t>(index)].get() : nullptr;
}

void CTalkMsgLogTask::Open() {
  // An empty list never opens a page, so the thumb's division by the entry count below never meets
  // zero.
  if (m_Log.empty()) {
    Close();
    return;
  }
  // Must come before the entries are built: the voice buttons, the track and the thumb take their
  // sizes from these pictures.
  _LoadPictures();
  Close();  // a page that is open is built again from the list as it is now
  m_Position = 0;
  m_Open = true;
  const float s = _Scale();
  const int count = static_cast<int>(m_Log.size());
  // A short list starts at the top of the page.
  const int shift = count >= kPageEntries ? 0 : (kPageEntries - count) * kEntryPitch;
  // Entry 0 has the lowest place and each older entry lies one pitch higher. With two entries
  // fewer than a page holds, everything moves up by two pitches, which puts the oldest entry in
  // the top place.
  const int nameBottom = kNameBottom - shift;
  const int textBottom = kTextBottom - shift;
  // Read once per Open: switching the voices while the page is open changes its buttons only when
  // it is built again.
  const bool voicesOn =
      _Setting(Setting::kMasterSwitch) != 0 && _Setting(Setting::CategorySwitch(kVoiceCategory)) != 0;

  int i = 0;
  for (const MSG_INFO& message : m_Log) {
    auto entry = std::make_unique<PageEntry>();
    // A copy, so messages pushed while the page is open neither move nor change what it shows.
    entry->message = message;
    entry->nameX = kNameX * s;
    // The unscrolled position is kept as a float, and Update adds the whole offset to it each
    // frame, so rounding errors do not build up while scrolling.
    entry->nameY = static_cast<float>(nameBottom - kEntryPitch * i) * s;
    entry->textX = kNameX * s;
    entry->textY = static_cast<float>(textBottom - kEntryPitch * i) * s;
    ApplyTextSetup(entry->name, m_NameSetup);
    entry->name.SetString(message.name);
    entry->name.Show();
    entry->name.SetPos(static_cast<int>(entry->nameX), static_cast<int>(entry->nameY));
    ApplyTextSetup(entry->text, m_TextSetup);
    entry->text.SetString(message.text);
    entry->text.Show();
    entry->text.SetPos(static_cast<int>(entry->textX), static_cast<int>(entry->textY));

    GameBase::CButton& voice = entry->voice;
    CreateColumn(voice, m_ButtonSheet, kButtonSheetCols, kButtonSheetRows, kVoiceColumn);
    voice.SetAutoPushUp(true);
    // Disabled by default and released only for a line that has a voice while the voices are on. A
    // line without a voice also has its button placed far off the screen, where the pointer cannot
    // reach it.
    voice.Disable();
    const bool hasVoice = !message.voice.empty();
    _PlaceAt(voice, static_cast<int>((hasVoice ? kVoiceX : kNoVoiceX) * s), static_cast<int>(entry->textY));
    if (hasVoice && voicesOn) voice.PushUp();
    m_Entries.push_back(std::move(entry));
    ++i;
  }

  m_Scroll.Set(0, 0, 1);
  m_Scroll.SetStep(1);
  const SIZE track = m_TrackPicture.GetSize();
  m_Track.left = kTrackX * s;
  m_Track.top = kTrackY * s;
  m_Track.right = m_Track.left + static_cast<float>(track.cx) * s;
  m_Track.bottom = (static_cast<float>(track.cy) + kTrackY) * s;
  const int visible = std::min(count, kPageEntries);
  // The thumb's length is the visible share of the list, and the rest of the travel is divided
  // among the positions. At scale 1 the travel is 500: with twice as many entries as fit the page,
  // the thumb is 250 long, and at the oldest position its bottom is at 360 and its top at 110. A
  // list that fits fills the travel and has step 0, which also turns dragging off.
  m_ThumbLength = (kThumbTravelBottom - kThumbTravelTop) * s * static_cast<float>(visible) / static_cast<float>(count);
  m_ThumbStep = count > kPageEntries ? ((kThumbTravelBottom - kThumbTravelTop) * s - m_ThumbLength) /
                                           static_cast<float>(count - visible)
                                     : 0.0f;
  m_Thumb.left = kThumbX * s;
  m_Thumb.right = m_Thumb.left + static_cast<float>(m_ThumbPicture.GetSize().cx) * s;
  _UpdateThumb();
  m_Return.PushUp();
}

void CTalkMsgLogTask::Close() {
  // The message list and the pictures stay, so the page can be opened again. A playing backlog
  // voice is not stopped here; Update does that when the return button closes the page.
  m_Open = false;
  for (auto& entry : m_Entries) {
    entry->name.Hide();
    entry->text.Hide();
  }
  m_Entries.clear();
}

// ---- scrolling ---------------------------------------------------------------------------------------------

void CTalkMsgLogTask::ScrollOlder() {
  // On a closed page the request opens it at the newest entry instead of moving; an empty list
  // leaves it closed.
  if (!m_Open) {
    Open();
    return;
  }
  if (!CanScrollOlder()) return;
  ++m_Position;
  _Scroll();
}

void CTalkMsgLogTask::ScrollNewer() {
  if (!m_Open) {
    Open();
    return;
  }
  if (!CanScrollNewer()) return;
  --m_Position;
  _Scroll();
}

bool CTalkMsgLogTask::ScrollOlderBy(int n) {
  if (!m_Open) return false;
  // Tries the full distance first and then shorter ones, so a page step near the end still goes as
  // far as it can. With 7 as the last position, 5 as the present one and n = 4, the targets 9 and
  // 8 fail and 7 is taken.
  for (int k = n; k >= 1; --k) {
    if (m_Position + k <= GetEntryCount() - kPageEntries && _HasEntry(m_Position + k + kPageEntries - 1)) {
      m_Position += k;
      _Scroll();
      return true;
    }
  }
  return false;
}

bool CTalkMsgLogTask::ScrollNewerBy(int n) {
  if (!m_Open) return false;
  // Shortens the step in the same way towards the newest: from position 2 with n = 4, the move is
  // 2 and ends at 0.
  for (int k = n; k >= 1; --k) {
    if (m_Position - k >= 0 && _HasEntry(m_Position - k)) {
      m_Position -= k;
      _Scroll();
      return true;
    }
  }
  return false;
}

void CTalkMsgLogTask::ScrollTo(int position) {
  const int last = GetEntryCount() > kPageEntries ? GetEntryCount() - kPageEntries : 0;
  position = std::clamp(position, 0, last);
  // A drag calls this every frame; without this test a thumb held still would restart the scroll
  // animation each time.
  if (position == m_Position) return;
  m_Position = position;
  _Scroll();
}

bool CTalkMsgLogTask::CanScrollOlder() {
  if (!m_Open) return !m_Log.empty();
  // The page shows the entries from m_Position on, so this index is the first one above its top.
  return _HasEntry(m_Position + kPageEntries);
}

bool CTalkMsgLogTask::CanScrollNewer() { return m_Open && m_Position > 0 && _HasEntry(m_Position - 1); }

// ---- voice -------------------------------------------------------------------------------------------------

void CTalkMsgLogTask::PlayLogVoice(int index) {
  if (!m_Open || !_HasEntry(index)) return;
  const CConfigData* config = m_pMediator != nullptr ? m_pMediator->GetConfigData() : nullptr;
  if (config == nullptr) return;
  const MSG_INFO& message = m_Entries[static_cast<std::size_t>(index)]->message;
  if (message.voice.empty()) return;
  // Tested before the load, so clicking a line that would be silent does not cut off the voice
  // that is playing. The settings are read at each click, so a volume changed while the page is
  // open counts at once.
  if (config->GetSetting(Setting::kMasterVolume) == 0 ||
      config->GetSetting(Setting::CategoryVolume(kVoiceCategory)) == 0 ||
      config->GetVoiceSwitch(message.voiceChar) == 0) {
    return;
  }
  // The backlog's own voice: loading the new file ends the one that plays.
  if (!m_Voice.Load(message.voice)) return;
  m_Voice.SetVolumeLevel(TalkVoiceLevel(*config, message.volume, message.voiceChar));
  m_Voice.SetPanLevel(message.pan * 10);
  m_Voice.Play(false, 0.0);
}

// ---- input -------------------------------------------------------------------------------------------------

bool CTalkMsgLogTask::HandleInput(bool click, int x, int y) {
  if (!m_Open) return false;
  // Becomes true for a voice button alone; the thumb, the track, the arrows and the return button
  // are handled below without being reported to the caller.
  bool took = false;
  for (auto& entry : m_Entries) {
    if (entry->voice.UpdateInput(x, y, click)) {
      took = true;
      break;
    }
  }
  if (Inside(m_Thumb, x, y) && m_PointerWentDown) {
    m_Dragging = true;
    // Remembers how far below the pointer the thumb's bottom lies, so the thumb does not jump to
    // the pointer when grabbed. Grabbed at y 600 with its bottom at 610, it keeps 10; a pointer at
    // 560 then asks for a bottom at 570.
    m_GrabOffset = m_Thumb.bottom - static_cast<float>(y);
    // The drag follows from here even when the owner reports the button held only from the next frame.
    m_LastX = x;
    m_LastY = y;
  }
  if (m_PointerHeld && m_Dragging) {
    m_LastX = x;
    m_LastY = y;
  }
  // The drag ends with the pointer button and not when the pointer leaves the thumb.
  if (!m_PointerWentDown && !m_PointerHeld) {
    m_Dragging = false;
    m_GrabOffset = 0.0f;
    m_LastX = m_LastY = 0;
  }
  if (Inside(m_Track, x, y) && m_PointerWentDown) {
    const float fy = static_cast<float>(y);
    // Older entries lie upwards, so a press above the thumb goes a page back and one below it a
    // page forward. A press level with the thumb does neither.
    if (fy < m_Thumb.top) {
      ScrollOlderBy(kPageEntries);
    } else if (fy >= m_Thumb.bottom) {
      ScrollNewerBy(kPageEntries);
    }
  }
  for (GameBase::CButton& arrow : m_Arrows) arrow.UpdateInput(x, y, click);
  m_Return.UpdateInput(x, y, click);
  return took;
}

// ---- frame -------------------------------------------------------------------------------------------------

void CTalkMsgLogTask::Update() {
  if (!m_Open) return;
  if (m_Return.IsIntersectMouseFirst()) m_OverSound.Play(false, 0.0);
  if (m_Return.IsPushDown()) {
    m_ClickSound.Play(false, 0.0);
    // Close destroys the entries, so the frame ends in this branch before anything below can use
    // them.
    Close();
    m_Voice.Stop();
    m_Return.Update();
    // A closed page ignores HandleInput, so the button is given a pointer far away here; otherwise
    // it would keep its pointed-at state until the page opens again.
    m_Return.UpdateInput(kMsgLogTaskNoPointer, kMsgLogTaskNoPointer, false);
    return;
  }
  m_Return.Update();
  if (m_Dragging && m_ThumbStep != 0.0f) {
    // The height of the wanted thumb bottom above the track's bottom, divided by the step, gives
    // the position; it is truncated here and limited to the list by ScrollTo. The test for step 0
    // keeps a list that fits the page from dividing by zero.
    const float wanted = (m_Track.bottom - (static_cast<float>(m_LastY) + m_GrabOffset)) / m_ThumbStep;
    ScrollTo(static_cast<int>(wanted));
  }

  if (std::any_of(m_Arrows.begin(), m_Arrows.end(), [](GameBase::CButton& b) { return b.IsIntersectMouseFirst(); })) {
    m_OverSound.Play(false, 0.0);
  }
  // The back pair, then the forward pair: a step wins over a page.
  struct Pair {
    int step;
    int page;
    bool older;
  };
  for (const Pair& pair : {Pair{kStepBack, kPageBack, true}, Pair{kStepForward, kPageForward, false}}) {
    GameBase::CButton& step = m_Arrows[static_cast<std::size_t>(pair.step)];
    GameBase::CButton& page = m_Arrows[static_cast<std::size_t>(pair.page)];
    page.Update();
    step.Update();
    bool pushed = true;
    if (step.IsPushDown()) {
      pair.older ? ScrollOlder() : ScrollNewer();
    } else if (page.IsPushDown()) {
      pair.older ? ScrollOlderBy(kPageEntries) : ScrollNewerBy(kPageEntries);
    } else {
      pushed = false;
    }
    if (pushed) m_ClickSound.Play(false, 0.0);
  }

  // The arrows are released or disabled only once the list has come to rest. The forward pair is
  // off at the newest entry, the back pair at the oldest or when the whole list fits the page.
  if (m_Scroll.IsEnd()) {
    const int count = GetEntryCount();
    const bool atNewest = m_Position == 0;
    const bool atOldest = m_Position == count - kPageEntries || count <= kPageEntries;
    for (int a : {kStepForward, kPageForward}) {
      atNewest ? m_Arrows[static_cast<std::size_t>(a)].Disable() : m_Arrows[static_cast<std::size_t>(a)].PushUp();
    }
    for (int a : {kPageBack, kStepBack}) {
      atOldest ? m_Arrows[static_cast<std::size_t>(a)].Disable() : m_Arrows[static_cast<std::size_t>(a)].PushUp();
    }
  }
  // Follows the position and not the animated offset, so the thumb is at its goal while the
  // entries still glide.
  _UpdateThumb();

  m_Scroll.Next();
  const float s = _Scale();
  // A positive offset moves the entries down and so brings the older ones, which lie above, into
  // view.
  const float v = static_cast<float>(m_Scroll.GetValue()) * s;
  for (int i = 0; i < GetEntryCount(); ++i) {
    PageEntry& entry = *m_Entries[static_cast<std::size_t>(i)];
    entry.name.SetPos(static_cast<int>(entry.nameX), static_cast<int>(entry.nameY + v));
    entry.text.SetPos(static_cast<int>(entry.textX), static_cast<int>(entry.textY + v));
    // Keeps the button's present x, so a button parked off the screen for want of a voice stays
    // there.
    _PlaceAt(entry.voice, entry.voice.GetPos().x, static_cast<int>(entry.textY + v));
    if (entry.voice.IsIntersectMouseFirst()) m_OverSound.Play(false, 0.0);
    if (entry.voice.IsPushDown()) PlayLogVoice(i);
    entry.voice.Update();
    entry.name.Update();
    entry.text.Update();
  }
}

void CTalkMsgLogTask::Draw() {
  if (!m_Open) return;
  const float s = _Scale();
  DrawScaled(m_Backdrop, 0.0f, 0.0f, s, s, kBackdropColour);
  DrawScaled(m_TrackPicture, kTrackX * s, kTrackY * s, s, s, kMsgLogTaskWhite);
  if (m_ThumbPicture.IsCreated()) {
    const SIZE size = m_ThumbPicture.GetSize();
    // Stretched to the thumb rectangle, since its height depends on the number of entries.
    m_ThumbPicture.DrawStretch(m_Thumb, {0.0f, 0.0f, static_cast<float>(size.cx), static_cast<float>(size.cy)},
                               kMsgLogTaskWhite);
  }
  Matrix4x4 scaling;
  Base::Math::MatrixScaling(scaling, s, s, 1.0f);
  for (GameBase::CButton& arrow : m_Arrows) arrow.DrawMatrix(kMsgLogTaskWhite, scaling);
  m_Return.DrawMatrix(kMsgLogTaskWhite, scaling);

  const float v = static_cast<float>(m_Scroll.GetValue());
  for (auto& entry : m_Entries) {
    const float nameY = entry->nameY + v * s;
    // Skips entries outside the page. The test uses the same offset with which Update placed the
    // texts, so both agree within a frame.
    if (nameY <= kDrawnAbove * s || nameY >= kDrawnBelow * s) continue;
    entry->name.Draw();
    entry->text.Draw();
    entry->voice.DrawMatrix(kMsgLogTaskWhite, scaling);
    // The line lies 161 layout pixels below the entry's name and scrolls with it. Its height
    // factor stays 1, so its thickness does not change with the screen width.
    DrawScaled(m_Separator, kSeparatorX * s, (v + kSeparatorBelowName) * s + entry->nameY, s, 1.0f, kMsgLogTaskWhite);
  }
}

void CTalkMsgLogTask::OnResetDevice() {
  // The pictures are in Direct3D's managed pool, which outlives a device reset, so only the texts
  // are told.
  for (auto& entry : m_Entries) {
    entry->name.OnResetDevice();
    entry->text.OnResetDevice();
  }
}

void CTalkMsgLogTask::Suspend() {
  for (auto& entry : m_Entries) {
    entry->name.Suspend();
    entry->text.Suspend();
  }
}

void CTalkMsgLogTask::Resume() {
  for (auto& entry : m_Entries) {
    entry->name.Resume();
    entry->text.Resume();
  }
}

}  // namespace VaduZiriZOV4er::GameLibrary
