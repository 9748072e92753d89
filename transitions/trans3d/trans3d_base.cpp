/*
 * Handles the two ends of a transition so that effects need not: each picture base rejects null
 * arguments, settles progress outside 1 to 1022 itself and passes the rest to the derived class's
 * _DrawStep. Trans3DFillStrip is a separate helper that loads one quad for an effect.
 */
#include "transitions/trans3d/trans3d_base.h"

#include "graphics3d/device/vertex_buffer.h"
#include "graphics3d/texture/texture.h"

#include <cstring>

namespace VaduZiriZOV4er::Base::Graphics::Graphics3D {

namespace {
constexpr std::uint32_t kTrans3dBaseWhite = 0xFFFFFFFFu;
}  // namespace

bool ITrans3DBase::Draw(CD3DDevice*, int) { return false; }
bool ITrans3DBase::DrawOld(CD3DDevice*, ITexture*, int) { return false; }
bool ITrans3DBase::DrawNew(CD3DDevice*, ITexture*, int) { return false; }
bool ITrans3DBase::DrawOldNew(CD3DDevice*, ITexture*, ITexture*, int) { return false; }

bool CTrans3DOldPictureBase::DrawOld(CD3DDevice* device, ITexture* oldPicture, int progress) {
  if (!device || !oldPicture) return false;
  if (progress < 1) return oldPicture->Draw(0.0f, 0.0f, kTrans3dBaseWhite);
  // The new picture already lies beneath, so drawing nothing is the finished frame and counts as
  // success.
  if (progress >= kTrans3DProgressEnd) return true;
  return _DrawStep(device, oldPicture, progress);
}

bool CTrans3DNewPictureBase::DrawNew(CD3DDevice* device, ITexture* newPicture, int progress) {
  if (!device || !newPicture) return false;
  // The mirror case: the old picture beneath is the correct starting frame.
  if (progress <= 0) return true;
  if (progress >= kTrans3DProgressEnd) return newPicture->Draw(0.0f, 0.0f, kTrans3dBaseWhite);
  return _DrawStep(device, newPicture, progress);
}

bool CTrans3DOldNewPictureBase::DrawOldNew(CD3DDevice* device, ITexture* oldPicture, ITexture* newPicture,
                                           int progress) {
  if (!device || !oldPicture || !newPicture) return false;
  // This type has to cover the screen itself, so both ends draw a whole picture instead of just
  // returning true.
  if (progress <= 0) return oldPicture->Draw(0.0f, 0.0f, kTrans3dBaseWhite);
  if (progress >= kTrans3DProgressEnd) return newPicture->Draw(0.0f, 0.0f, kTrans3dBaseWhite);
  return _DrawStep(device, oldPicture, newPicture, progress);
}

bool Trans3DFillStrip(CD3DVertexBuffer* buffer, const void* vertices, std::uint32_t stride, std::uint32_t fvf) {
  buffer->SetManaged(false);
  if (!buffer->Create(D3DPOOL_DEFAULT, stride, fvf, 4, true, false) || !buffer->Lock()) return false;
  // Reads exactly four vertices, so a stride of 20 copies 80 bytes and the source must hold that
  // many.
  std::memcpy(buffer->GetData(), vertices, std::size_t(stride) * 4);
  buffer->Unlock();
  return true;
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics3D
