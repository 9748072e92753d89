// The restore-after-reset registry: one entry per resource and window, passes per window, and resources that
// register, unregister or re-register while a pass calls them.
#include "graphics3d/device/restore.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
using G3D::CRestore3DResourceManager;

const HWND kWindowA = reinterpret_cast<HWND>(0xA1);
const HWND kWindowB = reinterpret_cast<HWND>(0xB2);

// Writes its name and the slot into a shared journal and runs the test's action inside the callback.
class Resource : public G3D::IRestore3DResource {
 public:
  Resource(const char* name, std::vector<std::string>* journal) : name_(name), journal_(journal) {}
  void BackupResource() override { Called("backup"); }
  void RestoreResource() override { Called("restore"); }
  void ReleaseResource() override { Called("release"); }
  std::function<void()> inCallback;

 private:
  void Called(const char* slot) {
    journal_->push_back(name_ + ":" + slot);
    if (inCallback) inCallback();
  }
  std::string name_;
  std::vector<std::string>* journal_;
};

class RestoreRegistryTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (Resource* r : {&a, &b, &c}) registry->_Unregister(r);
  }
  std::vector<std::string> Pass(void (CRestore3DResourceManager::*pass)(HWND), HWND window) {
    journal.clear();
    (registry->*pass)(window);
    return journal;
  }
  using V = std::vector<std::string>;
  CRestore3DResourceManager* registry = CRestore3DResourceManager::GetInstance();
  std::vector<std::string> journal;
  Resource a{"a", &journal}, b{"b", &journal}, c{"c", &journal};
};

TEST_F(RestoreRegistryTest, OneEntryPerResourceAndWindow) {
  registry->_Register(&a, kWindowA);
  registry->_Register(&a, kWindowA);
  EXPECT_EQ(registry->CountEntries(&a), 1);
  registry->_Register(&a, kWindowB);
  registry->_Register(&b, kWindowA);
  EXPECT_EQ(registry->CountEntries(&a), 2);
  EXPECT_EQ(Pass(&CRestore3DResourceManager::ReleaseAll, kWindowA), (V{"a:backup", "b:backup"}));
  EXPECT_EQ(Pass(&CRestore3DResourceManager::RestoreAll, kWindowB), (V{"a:restore"}));
  EXPECT_EQ(Pass(&CRestore3DResourceManager::RemoveWindow, kWindowA), (V{"a:release", "b:release"}));
  EXPECT_EQ(Pass(&CRestore3DResourceManager::RestoreAll, reinterpret_cast<HWND>(0xC3)), V{});
  // Unregistering drops every entry of the resource, whatever its window, so none is left dangling.
  registry->_Unregister(&a);
  EXPECT_EQ(registry->CountEntries(&a), 0);
  EXPECT_EQ(Pass(&CRestore3DResourceManager::ReleaseAll, kWindowB), V{});
}

TEST_F(RestoreRegistryTest, TheCalledResourceKeepsItsEntryThroughItsOwnUnregisterAndRegister) {
  registry->_Register(&a, kWindowA);
  registry->_Register(&b, kWindowA);
  // A rebuilding resource releases (unregisters) and creates (registers) itself inside its callback.
  a.inCallback = [&] {
    registry->_Unregister(&a);
    registry->_Register(&a, kWindowA);
  };
  EXPECT_EQ(Pass(&CRestore3DResourceManager::RestoreAll, kWindowA), (V{"a:restore", "b:restore"}));
  EXPECT_EQ(registry->CountEntries(&a), 1);
  // Unregistering itself in its release keeps it listed until it unregisters after the pass.
  a.inCallback = [&] { registry->_Unregister(&a); };
  EXPECT_EQ(Pass(&CRestore3DResourceManager::RemoveWindow, kWindowA), (V{"a:release", "b:release"}));
  EXPECT_EQ(registry->CountEntries(&a), 1);
  a.inCallback = nullptr;
  registry->_Unregister(&a);
  EXPECT_EQ(registry->CountEntries(&a), 0);
}

TEST_F(RestoreRegistryTest, ChangesMadeByOtherResourcesDuringAPass) {
  registry->_Register(&a, kWindowA);
  registry->_Register(&b, kWindowA);
  // a unregisters b: b is skipped for the rest of the pass and gone after it.
  a.inCallback = [&] { registry->_Unregister(&b); };
  EXPECT_EQ(Pass(&CRestore3DResourceManager::ReleaseAll, kWindowA), (V{"a:backup"}));
  EXPECT_EQ(registry->CountEntries(&b), 0);

  // a registers c: c is first called by the next pass.
  a.inCallback = [&] { registry->_Register(&c, kWindowA); };
  EXPECT_EQ(Pass(&CRestore3DResourceManager::RestoreAll, kWindowA), (V{"a:restore"}));
  a.inCallback = nullptr;
  EXPECT_EQ(Pass(&CRestore3DResourceManager::RestoreAll, kWindowA), (V{"a:restore", "c:restore"}));

  // A resource registered and unregistered within one pass leaves nothing behind.
  registry->_Unregister(&c);
  a.inCallback = [&] {
    registry->_Register(&b, kWindowA);
    registry->_Register(&b, kWindowA);
    EXPECT_EQ(registry->CountEntries(&b), 1) << "one pending entry";
    registry->_Unregister(&b);
  };
  EXPECT_EQ(Pass(&CRestore3DResourceManager::ReleaseAll, kWindowA), (V{"a:backup"}));
  EXPECT_EQ(registry->CountEntries(&b), 0);
  a.inCallback = nullptr;
  EXPECT_EQ(Pass(&CRestore3DResourceManager::ReleaseAll, kWindowA), (V{"a:backup"}));
}

}  // namespace
