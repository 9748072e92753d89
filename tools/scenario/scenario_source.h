// The scenario writer: compiles a readable scenario source (UTF-8, see docs/scenario.md) into the records of a
// compiled script, and dumps a compiled script back into a source that compiles to the same bytes.
#pragma once

#include "talk/script/script_command.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VaduZiriZOV4er::Tools {

struct ScenarioError {
  std::string file;
  int line = 0;
  int column = 0;  // characters from 1
  std::string message;
  // "file:line:column: message"
  std::string Format() const;
};

// The first line of every source.
extern const char* const kScenarioHeader;  // "orvane-scenario 1"

// A compile stops after this many errors.
constexpr std::size_t kMaxScenarioErrors = 20;

// What the compiler knows of the message window that will show the text (the Msg keys of cfg/init.ini).
struct ScenarioMessageLayout {
  int maxLines = 3;     // "MsgMaxLineNum": lines past it are never shown
  int maxBytes = 0;     // "MsgMaxCharNum": a line longer than this many CP932 bytes wraps (0: no wrapping)
};

// Reads the Msg keys of an init.ini (native path); false (layout unchanged) when it cannot be read.
bool ReadScenarioMessageLayout(const std::string& iniPath, ScenarioMessageLayout* layout);

// Everything a compile found: errors (up to kMaxScenarioErrors, in source order; any error means no records)
// and warnings (the script is still written).
struct ScenarioReport {
  std::vector<ScenarioError> errors;
  std::vector<ScenarioError> warnings;
};

bool CompileScenario(const std::string& source, const std::string& fileName, const ScenarioMessageLayout& layout,
                     std::vector<GameLibrary::SCRIPT_COMMAND>* records, ScenarioReport* report);
// The same with the default layout; error is the first error.
bool CompileScenario(const std::string& source, const std::string& fileName,
                     std::vector<GameLibrary::SCRIPT_COMMAND>* records, ScenarioError* error);
// A source that compiles to exactly this image; false (with a message) for bytes the writer cannot make
// again (a damaged image, bytes after the last record, strings stored with text after their terminator).
bool DumpScenario(const std::vector<std::uint8_t>& image, std::string* source, std::string* error);

// The tool's two operations on files (native paths). Compile writes nothing when the source has an error and
// replaces the output atomically; messages gets one line per error and warning ("file:line:column: ...").
bool CompileScenarioFile(const std::string& in, const std::string& out, const ScenarioMessageLayout& layout,
                         std::string* messages);
bool DumpScenarioFile(const std::string& in, std::string* source, std::string* error);

// The source of a stand-in scenario for a file no one has written yet: the message window with one line naming
// the file (as the story names it, "scr\\SCENE04_01.txt"), waiting for a click. With a picture, the stand-in first
// shows it as its event picture (which marks it seen for the gallery).
std::string StubScenarioSource(const std::string& name, const std::string& picture = "");
// Writes a compiled stand-in below folder for every name of the list file (one a line, as the story names
// them), except the names with a source "<sourceFolder>/<name>.scn" (written by hand, compiled on their own).
// "<sourceFolder>/cfg/stub_pictures.txt" may give a stand-in its event picture: lines "<name> <picture>" ("#"
// starts a comment; a picture with a quote or outside the folder is refused and named in messages).
// False when a name cannot be made (messages names it); the others are still written.
bool WriteStubScenarios(const std::string& namesFile, const std::string& folder, const std::string& sourceFolder,
                        std::string* messages, int* written);

}  // namespace VaduZiriZOV4er::Tools
