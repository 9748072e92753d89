// Every run of this test program has a runtime folder of its own (XDG_RUNTIME_DIR, where the game keeps its
// single-instance locks and the script tool's shared memory), inherited by the games it starts, so that the game
// program's tests run side by side: each test is a process of its own under CTest, and two games started by two
// tests never take each other's locks. A test that wants two games to meet starts both itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr const char* kOwnerVariable = "ORVANE_TEST_PRIVATE_RUNTIME";

class PrivateRuntimeFolder : public ::testing::Environment {
 public:
  void SetUp() override {
    // A child run of the same program (a death test, a test run again as the game) keeps its parent's folder.
    if (std::getenv(kOwnerVariable) != nullptr) return;
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-test-run-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    setenv(kOwnerVariable, folder_.c_str(), 1);
  }
  void TearDown() override {
    if (folder_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    unsetenv(kOwnerVariable);
  }

 private:
  std::string folder_;
};

[[maybe_unused]] ::testing::Environment* const g_privateRuntime =
    ::testing::AddGlobalTestEnvironment(new PrivateRuntimeFolder);

}  // namespace
