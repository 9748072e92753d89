// The picture tasks a scene script creates: a whole pooled texture (CGameScript_SpriteTask), one cell of a
// texture cut into a grid (CGameScript_DivideSpriteTask) and a clickable button over a five-look sheet
// (CGameScript_ButtonSpriteTask). All three share one placement (CScriptTransform): a position, an alpha, a
// scale about a centre and rotations about X, Y and Z (in 1/1024 of a turn) about a centre. The script host
// keeps them in its task container, where the id orders their drawing; they never remove themselves.
//
// A picture the pool cannot load makes Load fail with one log line naming the file (once per file for the
// life of the process, so a script that retries every frame does not flood the log); the task stays unloaded
// and draws nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/math/matrix.h"
#include "gamebase/button/button.h"
#include "gamebase/task/task.h"
#include "gamebase/texture/divide_texture.h"
#include "gamebase/texture/texture_pool.h"

namespace VaduZiriZOV4er::GameFrameWithScript {

using ITexture = Base::Graphics::Graphics3D::ITexture;

// Writes "<who>: <file> ..." to the log the first time a picture of that name fails to load, unless a line about
// that file was said already (the picture reader's, which says why).
void LogPictureFailureOnce(const char* who, const std::string& fileName);

// The placement of a script's picture.
struct CScriptTransform {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t alpha = 255;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  std::int32_t scaleCenterX = 0;
  std::int32_t scaleCenterY = 0;
  std::int32_t rotateX = 0;
  std::int32_t rotateY = 0;
  std::int32_t rotateZ = 0;
  std::int32_t rotateCenterX = 0;
  std::int32_t rotateCenterY = 0;

  // The values after a load: both centres at the integer half of the picture (or cell) size.
  void Reset(SIZE size);
  // Scale about its centre, then rotate about its centre, then (withPosition) move to (x, y).
  Base::Math::Matrix4x4 Matrix(bool withPosition) const;
  // The vertex colour: the alpha times factor / 255 in the top byte, white below it.
  std::uint32_t Colour(int alphaFactor = 255) const;
  // Stores alpha clamped to 0..255.
  void SetAlpha(int value);
};

// Stage 0's filters set to linear for the scope when on, and back to point after.
class CLinearFilterScope {
 public:
  explicit CLinearFilterScope(bool on);
  ~CLinearFilterScope();
  CLinearFilterScope(const CLinearFilterScope&) = delete;
  CLinearFilterScope& operator=(const CLinearFilterScope&) = delete;

 private:
  bool m_On;
};

// A pooled texture held by one task: taken by name and given back when released.
class CPooledTexture {
 public:
  explicit CPooledTexture(GameBase::CTexturePool* pool = nullptr) : m_pPool(pool) {}
  ~CPooledTexture() { Release(); }
  CPooledTexture(const CPooledTexture&) = delete;
  CPooledTexture& operator=(const CPooledTexture&) = delete;

  // Gives back what is held, then takes the named picture; false (logged once per file) when there is none.
  bool Take(const char* who, const std::string& fileName, bool poolFlag);
  void Release();
  // The pool of later takes (what is held goes back to its own pool first).
  void SetPool(GameBase::CTexturePool* pool) {
    Release();
    m_pPool = pool;
  }
  ITexture* Get() const { return m_pTexture; }
  // The picture's size; (0, 0) without one.
  SIZE GetSize() const;

 private:
  GameBase::CTexturePool* m_pPool;
  ITexture* m_pTexture = nullptr;
};

class CGameScript_SpriteTask : public GameBase::CTaskBase {
 public:
  explicit CGameScript_SpriteTask(GameBase::CTexturePool* pool) : m_Texture(pool) {}

  bool Load(const std::string& fileName, bool poolFlag);
  void Release();
  bool IsLoaded() const { return m_Loaded; }
  SIZE GetSize() const { return m_Texture.GetSize(); }
  void SetAlpha(int value) { m_Transform.SetAlpha(value); }
  ITexture* GetTexture() const { return m_Texture.Get(); }

  void Update() override {}
  void Draw() override;

  bool m_LinearFilter = true;
  CScriptTransform m_Transform;

 private:
  bool m_Loaded = false;
  CPooledTexture m_Texture;
};

class CGameScript_DivideSpriteTask : public GameBase::CTaskBase {
 public:
  explicit CGameScript_DivideSpriteTask(GameBase::CTexturePool* pool) : m_Texture(pool) {}

  bool Load(const std::string& fileName, bool poolFlag, int cols, int rows);
  void Release();
  bool IsLoaded() const { return m_Loaded; }
  void SetAlpha(int value) { m_Transform.SetAlpha(value); }
  // The size of one cell; (0, 0) unloaded.
  SIZE GetSize() const { return m_Divide.GetCellSize(); }

  void Update() override {}
  void Draw() override;
  // Drawn through the transform and then the parent matrix, with the alpha scaled by alphaFactor / 255.
  void DrawTransformed(const Base::Math::Matrix4x4& parent, int alphaFactor);

  bool m_LinearFilter = true;
  CScriptTransform m_Transform;
  std::int32_t m_CellCol = 0;
  std::int32_t m_CellRow = 0;

 private:
  void _Draw(const Base::Math::Matrix4x4& m, std::uint32_t colour);

  bool m_Loaded = false;
  CPooledTexture m_Texture;
  GameBase::CDivideTexture m_Divide;
};

class CGameScript_ButtonSpriteTask : public GameBase::CTaskBase {
 public:
  static constexpr int kKindCount = 6;
  // The position a button is fed while it takes no pointer.
  static constexpr int kNowhere = -9999;

  explicit CGameScript_ButtonSpriteTask(GameBase::CTexturePool* pool) : m_Texture(pool) {}
  ~CGameScript_ButtonSpriteTask() override { Release(); }

  // Kinds 0-2 are plain buttons, 3-5 pulse under the pointer; 0 and 3 push, 1 and 4 push and spring back, 2
  // and 5 toggle. Another kind keeps the sheet but makes no button (the load still succeeds).
  bool Load(int kind, const std::string& fileName, bool poolFlag, int cols, int rows, int normalCol,
            int normalRow, int overCol, int overRow, int pushCol, int pushRow, int pushOverCol, int pushOverRow,
            int disableCol, int disableRow);
  void Release();
  bool HasButton() const { return m_pButton != nullptr; }
  int GetKind() const { return m_Kind; }
  GameBase::IButton* GetButton() const { return m_pButton.get(); }

  void SetPos(int x, int y);
  POINT GetPos() const;
  SIZE GetSize() const;
  RECT GetIntersectRect() const;
  void SetAlpha(int value) { m_Transform.SetAlpha(value); }
  // The pointer of this frame; while the intersect flag is off the button sees no pointer and no click.
  void UpdateInput(bool click, int x, int y);
  void PushDown();
  void PushUp();
  void Disable();
  bool IsIntersectMouseFirst() const;
  bool IsPush() const;
  bool IsPushDown() const;
  bool IsPushUp() const;
  bool IsDisable() const;

  void Update() override;
  void Draw() override;
  void OnResetDevice() override;
  void DrawTransformed(const Base::Math::Matrix4x4& parent, int alphaFactor);

  bool m_IntersectEnabled = true;
  CScriptTransform m_Transform;  // x and y serve the script's getters; the button has its own position

 private:
  template <typename Query>
  bool _Ask(Query query) const {
    return m_pButton != nullptr && (m_pButton.get()->*query)();
  }

  int m_Kind = 0;
  CPooledTexture m_Texture;
  std::unique_ptr<GameBase::IButton> m_pButton;
};

}  // namespace VaduZiriZOV4er::GameFrameWithScript
