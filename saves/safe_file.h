// Writing a file whole or not at all. The data goes into a temporary file
// beside the target; every write, the flush to the disk and the close are
// checked, and only then is the temporary file renamed over the target. A
// write that fails (a full disk, a file-size limit) removes the temporary
// file and leaves whatever the target held before exactly as it was.
//
// Used by the configuration writers and by the save states and battery-RAM
// files, which is why it is a small library of its own.
#pragma once

#include <cstddef>
#include <string>

enum SafeFileResult : int {
  SAFE_FILE_OK = 0,
  SAFE_FILE_CREATE_FAILED = -1,  // the temporary file could not be created
  SAFE_FILE_WRITE_FAILED = -2,   // a write, the flush, the close or the rename failed
};

// The temporary file's name for a target: the target's name with ".tmp"
// added, in the same directory, so the rename never crosses file systems.
std::string safe_file_temp_name(const std::string& target);

// Writes size bytes as the target's whole content. On failure errno holds
// the failing call's error.
SafeFileResult safe_file_write(const std::string& target, const void* data, std::size_t size);

// The same, with the bytes compressed into one gzip stream by zlib's gzip
// writer at its default level.
SafeFileResult safe_file_write_gz(const std::string& target, const void* data, std::size_t size);
