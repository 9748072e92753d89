// Building pak files: a directory pak from a folder (or from a list of entries) and per-file paks for single
// files, in exactly the formats the game reads (base/file/pak_format.h), with the same blob codec.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace VaduZiriZOV4er::Tools {

struct PakEntry {
  std::string name;  // CP932, relative to the pak's folder, "\" or "/" separators
  std::string data;
};

// The bytes of a directory pak holding the entries in the given order. False (with the reason) when a name
// is empty, holds a zero byte or does not fit 260 bytes with its zero, when an entry is larger than the reader
// decodes (PakFormat::kMaxEntryBytes), or when the pak would pass 4 GiB.
bool BuildDirectoryPak(const std::vector<PakEntry>& entries, std::vector<std::uint8_t>* pak, std::string* error);
// The bytes of a per-file pak storing fileName (no folder).
bool BuildPerFilePak(const std::string& fileName, const std::string& data, std::vector<std::uint8_t>* pak,
                     std::string* error);

// Every file below folder (system path), named relative to it with "\" and sorted by name.
bool CollectFolder(const std::string& folder, std::vector<PakEntry>* entries, std::string* error);
// Writes "<folder>.pak" (or pakPath when not empty) from the folder's files.
bool WriteDirectoryPak(const std::string& folder, const std::string& pakPath, std::string* error);
// Writes the per-file pak of file beside it; its path goes to *pakPath.
bool WritePerFilePak(const std::string& file, std::string* pakPath, std::string* error);
// Writes bytes to a plain file, replacing it in one step (temporary file, then rename).
bool WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error);

}  // namespace VaduZiriZOV4er::Tools
