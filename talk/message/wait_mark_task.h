// CTalkMsgWaitMarkTask: the click-to-continue mark of the message window, a small picture that turns while a
// finished message waits for the reader. Its picture is a row of cells; the drawn cell follows the angle (one
// cell per degree, held on the last). The message manager loads it, places it, and starts it when the text
// has finished typing and stops it when the text goes; the mark itself only turns and draws. Game thread only.
#pragma once

#include "gamebase/task/task.h"
#include "gamebase/texture/divide_texture.h"
#include "graphics3d/texture/texture.h"

#include <cstdint>
#include <string>

namespace VaduZiriZOV4er::GameLibrary {

class CConfigData;

class CTalkMsgWaitMarkTask : public GameBase::ITask {
 public:
  // No picture, at (0, 0), pattern 0, angle 0, inactive.
  explicit CTalkMsgWaitMarkTask(CConfigData* config);
  ~CTalkMsgWaitMarkTask() override;
  CTalkMsgWaitMarkTask(const CTalkMsgWaitMarkTask&) = delete;
  CTalkMsgWaitMarkTask& operator=(const CTalkMsgWaitMarkTask&) = delete;

  // Drops the picture, then loads the file (A8R8G8B8, managed) as a row of `pattern` cells. False (no picture,
  // the mark draws nothing) when the file cannot be loaded.
  bool LoadPicture(const std::string& fileName, int pattern);
  // Forgets the cell view and releases the picture; without a picture the mark draws nothing but still turns.
  void DropPicture();
  bool HasPicture() const { return m_Cells.m_pTexture != nullptr; }

  // Screen pixels, already scaled by the caller.
  void SetPos(int x, int y) {
    m_PosX = x;
    m_PosY = y;
  }
  POINT GetPos() const { return POINT{m_PosX, m_PosY}; }
  // Degrees per frame.
  void SetSpeed(float degrees) { m_Speed = degrees; }
  // Starts turning from angle 0; a running mark goes on as it is.
  void Start();
  void Stop() { m_Active = false; }
  float GetSpeed() const { return m_Speed; }
  bool IsActive() const { return m_Active; }
  float GetAngle() const { return m_Angle; }
  int GetPattern() const { return m_Pattern; }
  // The column Draw shows: the integer part of the angle, held on the last column.
  int GetColumn() const;

  // ITask.
  void Initialize() override {}
  // While active: the angle grows by the speed; 360 is taken off once it reaches 360.
  void Update() override;
  // While active: the cell of the column turned by the angle about its centre, then scaled by the width class
  // (1, 0.625 or 0.48828125), at the position; white, alpha-blended, linear filtering.
  void Draw() override;
  void OnResetDevice() override {}
  // The picture's video memory is freed while suspended and loaded again on resume.
  void Suspend() override;
  void Resume() override;
  void Finalize() override {}

 private:
  CConfigData* m_pConfig;
  Base::Graphics::Graphics3D::CTextureMulti m_Picture;
  GameBase::CDivideTexture m_Cells;
  std::int32_t m_PosX = 0;
  std::int32_t m_PosY = 0;
  std::int32_t m_Pattern = 0;
  float m_Speed = 0.0f;
  float m_Angle = 0.0f;
  bool m_Active = false;
};

}  // namespace VaduZiriZOV4er::GameLibrary
