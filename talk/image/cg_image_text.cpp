/*
 * Draws a string into a temporary text texture and copies the pixels into an image layer, m_Image,
 * which holds the picture from then on. Create keeps the string and its style because
 * OnResetDevice renders them again into the same image. _AllocText is the manager's way in: it
 * sets the borrowed config and manager first, since Create passes them on to m_Image.
 */
#include "talk/image/cg_image_text.h"

#include "talk/image/cg_image_manager.h"

#include "base/debug/debug_print.h"
#include "graphics3d/texture/texture_text.h"

namespace VaduZiriZOV4er::GameLibrary {

namespace {

constexpr int kCgImageTextFormatA8R8G8B8 = 21;
constexpr int kCgImageTextPoolManaged = 1;
constexpr int kStyleParam = 2;

}  // namespace

CTalkCgImageText::~CTalkCgImageText() { m_Image.Unload(); }

bool CTalkCgImageText::Create(const std::string& text, std::uint32_t textColour, std::uint32_t edgeColour,
                              int drawStyle, int face, int fontWidth, int fontHeight) {
  m_Image.Unload();
  m_Image.config = config;
  m_Image.manager = manager;
  m_Text = text;
  m_Style = Style{textColour, edgeColour, drawStyle, face, fontWidth, fontHeight};
  // The text and style are stored before this call because _Render reads them from the members.
  return _Render(true);
}

// With make set, the image is created at the size of the rendered text; without it, the pixels go
// into the image that already exists. Failure at any step returns false.
bool CTalkCgImageText::_Render(bool make) {
  Base::Graphics::Graphics3D::CTextureText rendered;
  rendered.SetTextColor(m_Style.textColour);
  rendered.SetEdgeColor(m_Style.edgeColour);
  rendered.m_Font.SetFaceIndex(m_Style.face);
  rendered.m_Font.m_Width = m_Style.fontWidth;
  rendered.m_Font.m_Height = m_Style.fontHeight;
  if (!rendered.Create(m_Text, m_Style.drawStyle, kStyleParam, kCgImageTextFormatA8R8G8B8, kCgImageTextPoolManaged)) return false;
  const SIZE size = rendered.GetSize();
  if (make && !m_Image.Create(size.cx, size.cy)) return false;
  Base::Graphics::Graphics3D::ITexture* picture = m_Image.GetTexture();
  return picture != nullptr && picture->CopyFromTexture(&rendered, 0, 0, 0, 0, size.cx, size.cy);
}

void CTalkCgImageText::OnResetDevice() {
  // Text and style are unchanged since Create, so the existing image is reused.
  if (m_Image.IsLoaded()) _Render(false);
}

}  // namespace VaduZiriZOV4er::GameLibrary

// ---- the manager's allocator -------------------------------------------------------------------------------

namespace VaduZiriZOV4er::GameLibrary {

std::unique_ptr<ITalkCgImageTaskBase> CTalkCgImageManager::_AllocText(const GraphicsData& params,
                                                                     const CgLayerSettings&) {
  auto text = std::make_unique<CTalkCgImageText>();
  text->config = m_pConfig;
  text->manager = this;
  // params.file holds the text to draw here, not a path.
  if (!text->Create(params.file, params.color, params.textParam1, params.textParam2, params.textParam3,
                    params.size.first, params.size.second)) {
    DebugPrintAlways("CTalkCgImageText::Create() 文字列を描けません:%s", params.file.c_str());
    return nullptr;
  }
  return text;
}

}  // namespace VaduZiriZOV4er::GameLibrary
