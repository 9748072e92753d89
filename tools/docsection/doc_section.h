// A generated section of a Markdown guide: the lines between a begin marker and an end marker, written by a tool
// from the tables the program itself uses, so that the guide cannot drift from them unnoticed (a test runs the
// tool with check set).
#pragma once

#include <string>

namespace VaduZiriZOV4er::Tools {

// Puts `body` between the marker lines `begin` and `end` of the file at `path` (the markers stay; the file is
// replaced whole, so a failed write leaves it as it was), or with `check` only compares. Returns 0 when the
// file holds the body (or now does), else 1 with one line on stderr, prefixed by `tool`: the file cannot be
// read or written, lacks the markers, or (check) differs, saying which command writes it.
int WriteDocSection(const std::string& tool, const std::string& command, const std::string& path,
                    const std::string& begin, const std::string& end, const std::string& body, bool check);

}  // namespace VaduZiriZOV4er::Tools
