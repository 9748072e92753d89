// A transition driver for container tests that draws nothing and writes every call into one trace with the calls
// of the recording tasks, in the order they happened: "T+1" (a transition of kind 1 made), "T-" (released),
// "[old" "old]" "[new" "new]" (the capture brackets) and "T@512" (the transition drawn at progress 512).
#pragma once

#include <string>
#include <utility>

#include "recording_task.h"
#include "transitions/driver/transiter3d.h"

namespace orvane_test {

// The tasks' calls (through log) and the driver's words, interleaved.
class Trace {
 public:
  CallLog log;

  void Mark(const std::string& word) {
    Flush();
    Append(word);
  }
  // Everything since the last Take, then forgets it.
  std::string Take() {
    Flush();
    return std::exchange(m_Text, std::string());
  }

 private:
  void Flush() { Append(log.Take()); }
  void Append(const std::string& words) {
    if (words.empty()) return;
    if (!m_Text.empty()) m_Text += ' ';
    m_Text += words;
  }
  std::string m_Text;
};

class RecordingDriver : public VaduZiriZOV4er::Base::Graphics::Graphics3D::ITransiter3D {
 public:
  explicit RecordingDriver(Trace& trace) : m_Trace(trace) {}

  void SetFactory(VaduZiriZOV4er::Base::Graphics::Graphics3D::ITrans3DFactory* factory) override {
    this->factory = factory;
  }
  bool Create(VaduZiriZOV4er::Base::Graphics::Graphics3D::Trans3DId id) override {
    m_Trace.Mark((failCreate ? "T!" : "T+") + std::to_string(id));
    created = !failCreate;
    return created;
  }
  void Release() override {
    if (created) m_Trace.Mark("T-");
    created = false;
  }
  bool IsCreated() override { return created; }
  bool BeginOldScene() override { return Word("[old"); }
  bool EndOldScene() override { return Word("old]"); }
  bool BeginNewScene() override { return Word("[new"); }
  bool EndNewScene() override { return Word("new]"); }
  bool Draw(int progress) override { return Word("T@" + std::to_string(progress)); }

  VaduZiriZOV4er::Base::Graphics::Graphics3D::ITrans3DFactory* factory = nullptr;
  bool failCreate = false;
  bool created = false;

 private:
  bool Word(const std::string& word) {
    m_Trace.Mark(word);
    return true;
  }
  Trace& m_Trace;
};

}  // namespace orvane_test
