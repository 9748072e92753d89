// The aura layer: an image layer with flickering fire behind its picture (the glow, CAura) and a second picture
// added over it whose brightness pulses (the outline, CAuraOutline). Both come from files named after the
// picture: the glow text "<title>.txt" places the glow bands, the outline picture is "<title>_ol.<extension>".
//
// Glow text, three fields a line: the first line is skipped (it must exist), the second must be "#aura_pos",
// then one band a line (height, x start, x end: a band of (x end - x start) x height pixels with its top-left
// corner at (layer x + x start, layer y)), until "##" or the end of the text. Band lines narrower than 1 pixel
// or lower than 2 rows are skipped, and so is a band whose texture cannot be made. A line cut short (fewer than
// three fields) reads its missing fields as 0, with one log line naming the file and the line; the other bands
// stay. A text that is missing or refused by its reader, one without its "#aura_pos" line, and one whose numbers
// lie beyond any texture are refused whole with one log line naming the file and why: the picture is then drawn
// without glow. Each of these lines is said once in a run, however often the picture is shown.
//
// Each band is a texture the processor rewrites (CAura::Generate): a hot row near its bottom, a band of hot
// pixels swinging with the band's phase plus random sparks, and the rows above it averaged upwards from their
// neighbours, so flames rise and cool. A layer regenerates its bands on every other frame, by a flag of its
// own (two aura layers both burn). Each band is drawn additively four times, in screen pixels (no screen
// scale, no shake), at the layer position; its bottom two rows are not drawn.
//
// While the screen-effects setting is on, glow and outline are drawn in every state of the picture, hidden
// included; with it off neither is drawn. Save thumbnails always show them. A device reset rebuilds the glow
// from its text.
//
// Game thread only, apart from LoadAura, which the picture manager's loader thread may run before the layer is
// placed. No lock of its own.
#pragma once

#include "graphics3d/texture/d3d_texture.h"
#include "graphics3d/texture/quad_batch.h"
#include "graphics3d/texture/texture.h"
#include "talk/image/cg_image.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VaduZiriZOV4er::GameLibrary {

class CAura {
 public:
  // One band of the glow text.
  struct Band {
    std::size_t texture = 0;  // index into the band textures
    std::int32_t xStart = 0;
    std::int32_t xEnd = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t phase = 0;  // 0-1023
    std::int32_t step = 1;
    std::int32_t count = 1;
  };
  // Largest band side a glow text may ask for (larger ones refuse the text).
  static constexpr std::int32_t kMaxBandSide = Base::Graphics::Graphics3D::CD3DTexture::kMaxSide;

  CAura() = default;
  virtual ~CAura() { Unload(); }
  CAura(const CAura&) = delete;
  CAura& operator=(const CAura&) = delete;

  // Reads the glow text and builds its bands (colour kind 0 yellow, 1 blue, 2 cyan; others leave the fire
  // unchanged). False, without bands, for an empty name, a text that cannot be read or is refused.
  bool Load(const std::string& file, int colourKind);
  void Unload();
  // Load again from the stored text and colour kind.
  void Reload();
  // The bands at the position; the first draw after an update moves the fire on.
  void Draw();
  // Called by the layer's update: the position of the next draws, and a new frame for the fire.
  void SetFrame(int x, int y) {
    m_X = x;
    m_Y = y;
    m_bDrawn = false;
  }

  // One fire step on the texture (A8R8G8B8 or A4R4G4B4; any other format is left alone), seeded from the clock.
  static void Generate(Base::Graphics::Graphics3D::CD3DTexture* texture, int phase, int count, int colourKind);

  const std::vector<Band>& GetBands() const { return m_Bands; }
  Base::Graphics::Graphics3D::CD3DTexture* GetBandTexture(std::size_t index) { return m_Textures[index].get(); }
  const std::string& GetFileName() const { return m_FileName; }
  int GetColourKind() const { return m_ColourKind; }
  bool IsRegenerating() const { return m_bRegenerate; }

 private:
  // False with the reason in *why when the text is refused.
  bool _Read(const std::string& file, std::string* why);
  void _AddBand(std::int32_t height, std::int32_t xStart, std::int32_t xEnd);

  std::vector<std::unique_ptr<Base::Graphics::Graphics3D::CD3DTexture>> m_Textures;
  std::vector<Band> m_Bands;
  bool m_bDrawn = false;
  bool m_bRegenerate = false;  // this layer's own: toggled by the first draw of every frame
  std::int32_t m_X = 0;
  std::int32_t m_Y = 0;
  std::string m_FileName;
  std::int32_t m_ColourKind = 0;
  // The frame's band quads (drawn as one list per band).
  Base::Graphics::Graphics3D::CQuadBatch m_Batch;
};

class CAuraOutline {
 public:
  virtual ~CAuraOutline() { texture.Release(); }
  Base::Graphics::Graphics3D::CTextureMulti texture;
};

class CTalkCgImageAura : public CTalkCgImage {
 public:
  explicit CTalkCgImageAura(GameBase::CTexturePool* pool = nullptr) : CTalkCgImage(pool) {}

  // The picture, then its outline and (only with the outline) its glow; false when the picture cannot be loaded.
  bool LoadAura(const std::string& fileName, int colourKind);

  int GetKind() override { return CG_TASK_AURA; }
  void Update() override;
  void Draw() override;
  bool DrawThumbnail() override;
  void OnResetDevice() override { m_Glow.Reload(); }
  void Unload() override;

  // The companion files of a picture.
  static std::string GlowTextName(const std::string& fileName);
  static std::string OutlineName(const std::string& fileName);

  int GetOutlineLevel() const { return m_OutlineLevel; }
  int GetPulsePhase() const { return m_PulsePhase; }
  CAura& GetGlow() { return m_Glow; }
  CAuraOutline& GetOutline() { return m_Outline; }

 private:
  void _DrawOutline();

  CAura m_Glow;
  CAuraOutline m_Outline;
  std::int32_t m_OutlineX = 0;
  std::int32_t m_OutlineY = 0;
  std::int32_t m_PulsePhase = 0;
  std::int32_t m_OutlineLevel = 0;
  bool m_bPictureOnly = false;  // Draw draws the picture alone (inside the thumbnail)
};

}  // namespace VaduZiriZOV4er::GameLibrary
