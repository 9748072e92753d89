// A talk picture manager that records every call as one line: the operation's name and its arguments.
#pragma once

#include "platform/d3d8/d3d8.h"
#include "talk/script/cg_image_manager_interface.h"

#include <sstream>
#include <string>
#include <vector>

namespace orvane_test {

using VaduZiriZOV4er::GameLibrary::ParticleInitializeInfo;
using VaduZiriZOV4er::GameLibrary::TalkCgImageManagerData;

// Writes the file names and then the seven parameters inside braces, with a comma after each name,
// the last one included. Names a and b with parameters 1 to 7 give "{a,b,1,2,3,4,5,6,7}". The
// three stream operators must stand above the class: their argument types belong to other
// namespaces, so Record finds these overloads only because they are already declared where the
// template is defined.
inline std::ostream& operator<<(std::ostream& out, const ParticleInitializeInfo& info) {
  out << "{";
  for (const std::string& f : info.file) out << f << ",";
  return out << info.param1 << "," << info.param2 << "," << info.param3 << "," << info.param4 << ","
             << info.param5 << "," << info.param6 << "," << info.param7 << "}";
}
// A matrix is written as a fixed word, so SetMatrix on layer 3 leaves "SetMatrix 3,matrix"
// whatever the numbers are. A test that compares lines can check the call and its layer, but not
// the matrix itself.
inline std::ostream& operator<<(std::ostream& out, const D3DMATRIX&) { return out << "matrix"; }
// The saved picture data is cut down to one word for the same purpose: its fields never reach the
// recorded line.
inline std::ostream& operator<<(std::ostream& out, const TalkCgImageManagerData&) { return out << "data"; }

// Every override passes its own name and arguments to Record and does nothing else, apart from the
// fixed answers some must give. No layer state is kept, so a query does not reflect an earlier
// setter: after SetWaveSpeed(1, 5), GetWaveSpeed(1) still returns 0. A new override should spell
// its name in the string exactly as the method does, because tests can tell calls apart by that
// text alone.
class RecordingCgImageManager : public VaduZiriZOV4er::GameLibrary::ITalkCgImageManager {
 public:
  // One entry per call, oldest first, queries included. Nothing in the class empties it, so a test
  // that wants only the later calls has to clear it itself.
  std::vector<std::string> calls;

  // Flags are written as words, so layer 2 with a transition and the file bg.bmp gives
  // "CreateCgImage 2,true,bg.bmp".
  void CreateCgImage(int layer, bool withTransition, const std::string& file) override { Record("CreateCgImage", layer, withTransition, file); }
  void CreateCgEye(int layer, const std::string& eyeText) override { Record("CreateCgEye", layer, eyeText); }
  void CreateCgAnime(int layer, bool withTransition, const std::string& file, int value1, int value2, bool flag) override { Record("CreateCgAnime", layer, withTransition, file, value1, value2, flag); }
  void CreateCgAnime2(int layer, const std::string& animeText, int value, bool flag) override { Record("CreateCgAnime2", layer, animeText, value, flag); }
  // The colour is an unsigned integer and is written in decimal: 0xFF0000 appears as 16711680, not
  // in hex.
  void CreateCgColor(int layer, bool withTransition, std::uint32_t colour, int width, int height) override { Record("CreateCgColor", layer, withTransition, colour, width, height); }
  void CreateCgNoise(int layer, bool withTransition, int width, int height) override { Record("CreateCgNoise", layer, withTransition, width, height); }
  void CreateCgNoiseEx(int layer, bool withTransition, const std::string& file, int width, int height) override { Record("CreateCgNoiseEx", layer, withTransition, file, width, height); }
  // Floats use the stream's default format of six significant digits without trailing zeros: 1.0f
  // is written as "1" and 0.5f as "0.5". Expected lines have to be written the same way.
  void CreateCgScrollX(int layer, bool withTransition, const std::string& file, float speed) override { Record("CreateCgScrollX", layer, withTransition, file, speed); }
  void CreateCgScrollY(int layer, bool withTransition, const std::string& file, float speed) override { Record("CreateCgScrollY", layer, withTransition, file, speed); }
  void CreateCgSand(int layer, bool withTransition, int value1, int value2, int value3) override { Record("CreateCgSand", layer, withTransition, value1, value2, value3); }
  void CreateCgRain(int layer, bool withTransition, int value1, int value2, int value3) override { Record("CreateCgRain", layer, withTransition, value1, value2, value3); }
  void CreateCgRainEx(int layer, bool withTransition, int value1, int value2, int value3, int value4, int value5) override { Record("CreateCgRainEx", layer, withTransition, value1, value2, value3, value4, value5); }
  void CreateCgAura(int layer, bool withTransition, const std::string& file, int value) override { Record("CreateCgAura", layer, withTransition, file, value); }
  void CreateCgZangeki(int value1, int value2, int value3) override { Record("CreateCgZangeki", value1, value2, value3); }
  // Answers false for any file, as HasMovie and SetCgMovieData do, so the calling code always
  // takes its false branch for movies. The call is recorded before the answer is given.
  bool CreateCgMovie(int layer, bool withTransition, const std::string& file, int value) override { Record("CreateCgMovie", layer, withTransition, file, value); return false; }
  // A query leaves a line just like a command does, so a list of expected calls has to include it
  // at the place where it was asked.
  bool HasMovie(const std::string& file) override { Record("HasMovie", file); return false; }
  // Text goes into the line as it is, without quotes or escapes. A comma inside it looks the same
  // as a separator, and a line break stays inside the single entry.
  void CreateCgText(int layer, bool withTransition, const std::string& text, std::uint32_t colour, std::uint32_t edgeColour, int drawStyle, int face, int fontWidth, int fontHeight) override { Record("CreateCgText", layer, withTransition, text, colour, edgeColour, drawStyle, face, fontWidth, fontHeight); }
  // The particle info uses the operator above, so its braces mark where the nested list begins and
  // ends among the other arguments.
  void CreateCgParticle1(int layer, bool withTransition, int value, const ParticleInitializeInfo& info) override { Record("CreateCgParticle1", layer, withTransition, value, info); }
  void CreateCgDivideSliderX(int layer, bool withTransition, const std::string& file, int v1, int v2, int v3, int v4, int v5, int v6) override { Record("CreateCgDivideSliderX", layer, withTransition, file, v1, v2, v3, v4, v5, v6); }
  void CreateCgDivideSliderY(int layer, bool withTransition, const std::string& file, int v1, int v2, int v3, int v4, int v5, int v6) override { Record("CreateCgDivideSliderY", layer, withTransition, file, v1, v2, v3, v4, v5, v6); }
  void DeleteLayer(int layer, bool immediate) override { Record("DeleteLayer", layer, immediate); }
  void DeleteAllLayers(bool immediate) override { Record("DeleteAllLayers", immediate); }
  // Only records the call; the list of calls is not emptied. With no arguments the entry is the
  // bare name, "Clear", with no space after it.
  void Clear() override { Record("Clear"); }
  // Returns null for every layer, even one that was just created, so the calling code must check
  // the result before using the task.
  VaduZiriZOV4er::GameBase::ITask* GetLayer(int layer) override { Record("GetLayer", layer); return nullptr; }
  void SetPos(int layer, float x, float y) override { Record("SetPos", layer, x, y); }
  void SetScale(int layer, float sx, float sy, float centreX, float centreY) override { Record("SetScale", layer, sx, sy, centreX, centreY); }
  void SetRotate(int layer, int angle, float centreX, float centreY) override { Record("SetRotate", layer, angle, centreX, centreY); }
  void SetMatrix(int layer, const D3DMATRIX& matrix) override { Record("SetMatrix", layer, matrix); }
  void SetBright(int layer, int value) override { Record("SetBright", layer, value); }
  void SetBlur(int layer, int value) override { Record("SetBlur", layer, value); }
  void SetDrawMode(int layer, int mode) override { Record("SetDrawMode", layer, mode); }
  // Writes zero through both pointers without checking them, so neither may be null. The calling
  // code sees a picture of size 0 by 0 and must not divide by it. Only the layer appears in the
  // line.
  void GetSize(int layer, int* width, int* height) override { Record("GetSize", layer); *width = 0; *height = 0; }
  void SetWave(int layer, bool on) override { Record("SetWave", layer, on); }
  void SetWaveSpeed(int layer, int value) override { Record("SetWaveSpeed", layer, value); }
  void SetWaveFrequency(int layer, int value) override { Record("SetWaveFrequency", layer, value); }
  void SetWaveAmplitude(int layer, int value) override { Record("SetWaveAmplitude", layer, value); }
  // Unlike GetSize, this leaves its outputs untouched, and so do GetRotate and GetMatrix. The
  // calling code must give its variables values beforehand, or it will read uninitialised ones.
  void GetScale(int layer, float*, float*, int*, int*) override { Record("GetScale", layer); }
  void GetRotate(int layer, int*, int*, int*) override { Record("GetRotate", layer); }
  void GetMatrix(int layer, D3DMATRIX*) override { Record("GetMatrix", layer); }
  // The three wave queries return 0 whatever was set before.
  int GetWaveSpeed(int layer) override { Record("GetWaveSpeed", layer); return 0; }
  int GetWaveFrequency(int layer) override { Record("GetWaveFrequency", layer); return 0; }
  int GetWaveAmplitude(int layer) override { Record("GetWaveAmplitude", layer); return 0; }
  void SetInMotion(int layer, int kind, int frames) override { Record("SetInMotion", layer, kind, frames); }
  void SetOutMotion(int layer, int kind, int frames) override { Record("SetOutMotion", layer, kind, frames); }
  void BeginShow(int layer) override { Record("BeginShow", layer); }
  void Show(int layer) override { Record("Show", layer); }
  void BeginHide(int layer) override { Record("BeginHide", layer); }
  void Hide(int layer) override { Record("Hide", layer); }
  void AddInfoAnime3D(int layer, const std::string& spec) override { Record("AddInfoAnime3D", layer, spec); }
  void StartInfoAnime(int layer, bool loop) override { Record("StartInfoAnime", layer, loop); }
  void FinishInfoAnime(int layer) override { Record("FinishInfoAnime", layer); }
  void AddInfoAnime3DData(int layer, const std::string& spec) override { Record("AddInfoAnime3DData", layer, spec); }
  void FinishInfoAnimeData(int layer) override { Record("FinishInfoAnimeData", layer); }
  // Reports success although no transition runs. The other Begin methods that return a bool also
  // answer true, so the code under test goes on as if the effect had started.
  bool BeginTransition(int transitionId, int frames) override { Record("BeginTransition", transitionId, frames); return true; }
  void EndTransition() override { Record("EndTransition"); }
  bool BeginTransitionEx(int transitionId, int value1, int value2, int value3, int value4) override { Record("BeginTransitionEx", transitionId, value1, value2, value3, value4); return true; }
  bool BeginMotionBlur(int value) override { Record("BeginMotionBlur", value); return true; }
  void EndMotionBlur(int value) override { Record("EndMotionBlur", value); }
  bool BeginShakePower(int kind, int power) override { Record("BeginShakePower", kind, power); return true; }
  bool BeginShakeEx(int v1, int v2, int v3, int v4, int v5, int v6) override { Record("BeginShakeEx", v1, v2, v3, v4, v5, v6); return true; }
  void EndShake(bool atCycleEnd) override { Record("EndShake", atCycleEnd); }
  void PreloadCgImage(const std::string& file) override { Record("PreloadCgImage", file); }
  void PreloadCgAnime(const std::string& file, int value1, int value2, bool flag) override { Record("PreloadCgAnime", file, value1, value2, flag); }
  void PreloadCgAnime2(const std::string& file, int value, bool flag) override { Record("PreloadCgAnime2", file, value, flag); }
  void PreloadCgNoise(int width, int height) override { Record("PreloadCgNoise", width, height); }
  void PreloadCgNoiseEx(const std::string& file, int width, int height) override { Record("PreloadCgNoiseEx", file, width, height); }
  void PreloadCgScrollX(const std::string& file, float speed) override { Record("PreloadCgScrollX", file, speed); }
  void PreloadCgScrollY(const std::string& file, float speed) override { Record("PreloadCgScrollY", file, speed); }
  void PreloadCgSand(int value1, int value2, int value3) override { Record("PreloadCgSand", value1, value2, value3); }
  void PreloadCgRain(int value1, int value2, int value3) override { Record("PreloadCgRain", value1, value2, value3); }
  void PreloadCgRainEx(int value1, int value2, int value3, int value4, int value5) override { Record("PreloadCgRainEx", value1, value2, value3, value4, value5); }
  void PreloadCgAura(const std::string& file, int value) override { Record("PreloadCgAura", file, value); }
  void PreloadCgZangeki(int value1, int value2, int value3) override { Record("PreloadCgZangeki", value1, value2, value3); }
  void PreloadCgParticle1(int value, const ParticleInitializeInfo& info) override { Record("PreloadCgParticle1", value, info); }
  void PreloadCgEye(const std::string& eyeText) override { Record("PreloadCgEye", eyeText); }
  void ClearPreloads() override { Record("ClearPreloads"); }
  // Arguments are recorded in the order of the signature, and here the file comes before the
  // layer: "SetCgImageData bg.bmp,2", where CreateCgImage puts the layer first.
  void SetCgImageData(const std::string& file, int layer) override { Record("SetCgImageData", file, layer); }
  void SetCgNoiseData(int width, int height) override { Record("SetCgNoiseData", width, height); }
  void SetCgNoiseExData(const std::string& file, int width, int height) override { Record("SetCgNoiseExData", file, width, height); }
  void SetCgScrollXData(const std::string& file, int layer, float speed) override { Record("SetCgScrollXData", file, layer, speed); }
  void SetCgScrollYData(const std::string& file, int layer, float speed) override { Record("SetCgScrollYData", file, layer, speed); }
  void SetCgSandData(int value1, int value2, int value3) override { Record("SetCgSandData", value1, value2, value3); }
  void SetCgRainData(int value1, int value2, int value3) override { Record("SetCgRainData", value1, value2, value3); }
  void SetCgRainExData(int value1, int value2, int value3, int value4, int value5) override { Record("SetCgRainExData", value1, value2, value3, value4, value5); }
  void SetCgZangekiData(int value1, int value2, int value3) override { Record("SetCgZangekiData", value1, value2, value3); }
  bool SetCgMovieData(const std::string& file, int value) override { Record("SetCgMovieData", file, value); return false; }
  // The info is the first argument here, so the opening brace follows the name directly, with the
  // layer and the value after the closing brace.
  void SetCgParticle1Data(const ParticleInitializeInfo& info, int layer, int value) override { Record("SetCgParticle1Data", info, layer, value); }
  void SetPosData(int layer, float x, float y) override { Record("SetPosData", layer, x, y); }
  void SetScaleData(int layer, float sx, float sy, float centreX, float centreY) override { Record("SetScaleData", layer, sx, sy, centreX, centreY); }
  void SetRotateData(int layer, int angle, float centreX, float centreY) override { Record("SetRotateData", layer, angle, centreX, centreY); }
  void SetMatrixData(int layer, const D3DMATRIX& matrix) override { Record("SetMatrixData", layer, matrix); }
  void SetBrightData(int layer, int value) override { Record("SetBrightData", layer, value); }
  void SetBlurData(int layer, int value) override { Record("SetBlurData", layer, value); }
  void SetDrawModeData(int layer, int mode) override { Record("SetDrawModeData", layer, mode); }
  void SetShownData(int layer, bool shown) override { Record("SetShownData", layer, shown); }
  void SetWaveData(int layer, bool on) override { Record("SetWaveData", layer, on); }
  void SetWaveSpeedData(int layer, int value) override { Record("SetWaveSpeedData", layer, value); }
  void SetWaveFrequencyData(int layer, int value) override { Record("SetWaveFrequencyData", layer, value); }
  void SetWaveAmplitudeData(int layer, int value) override { Record("SetWaveAmplitudeData", layer, value); }
  // Answers true, unlike SetCgMovieData, which answers false.
  bool SetMotionBlurData(int value) override { Record("SetMotionBlurData", value); return true; }
  void EndMotionBlurData(int frames) override { Record("EndMotionBlurData", frames); }
  void StopMotionBlurData() override { Record("StopMotionBlurData"); }
  void SetMovieLayer(int layer) override { Record("SetMovieLayer", layer); }
  // Returns an empty name even after a picture was created or its data set.
  std::string GetCgName() override { Record("GetCgName"); return {}; }
  // Does not write to the structure, so the calling code keeps whatever it held before the call.
  // The pointer is left out of the line too.
  void GetData(TalkCgImageManagerData*) override { Record("GetData"); }
  // Recorded as "SetData data": the line proves that the call was made and when, not what was
  // handed over.
  void SetData(const TalkCgImageManagerData& data) override { Record("SetData", data); }
  void DrawThumbnail() override { Record("DrawThumbnail"); }

 private:
  // Takes any number of arguments of any type that can be written to a stream; a type without such
  // an operator stops the build here. Arguments are read by reference and turned into text at
  // once, so the record does not depend on their lifetime.
  template <class... Args>
  void Record(const char* name, const Args&... args) {
    // A new stream for each call keeps formatting flags from carrying over into the next line.
    std::ostringstream line;
    line << name;
    // The separator is a space before the first argument and becomes a comma after each one, so
    // SetPos with 1, 2.5f and 0.0f gives "SetPos 1,2.5,0". With no arguments the fold below
    // expands to nothing and the variable is never read, which is why it is marked as possibly
    // unused.
    [[maybe_unused]] const char* separator = " ";
    ((line << separator << std::boolalpha << args, separator = ","), ...);
    // Added only when the line is complete, so each call makes exactly one entry.
    calls.push_back(line.str());
  }
};

}  // namespace orvane_test
