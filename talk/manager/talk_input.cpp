/*
 * Turns the mouse and key state of a frame into a single HandleInput call. A blocked frame still
 * makes that call, without keys, so the talk's input steps run and its choices and window see the
 * pointer leave.
 */
#include "talk/manager/talk_input.h"

#include "base/input/input.h"
#include "base/input/virtual_key.h"
#include "talk/manager/talk_manager.h"

namespace VaduZiriZOV4er::GameLibrary {

bool HandTalkInput(CTalkManager& talk, Base::Input::IMouse* mouse, Base::Input::CVirtualKey* keys, bool blocked) {
  if (blocked) return talk.HandleInput(false, false, kTalkBlockedPointer, kTalkBlockedPointer);
  POINT pointer{-1, -1};
  if (mouse != nullptr && mouse->IsValid()) mouse->GetPos(&pointer);
  const bool decide = keys != nullptr && keys->IsPushDown(kTalkKeyDecide);
  const bool cancel = keys != nullptr && keys->IsPushDown(kTalkKeyCancel);
  return talk.HandleInput(decide, cancel, pointer.x, pointer.y);
}

}  // namespace VaduZiriZOV4er::GameLibrary
