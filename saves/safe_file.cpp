// Whole-or-nothing file writes: a temporary file beside the target, written
// and synced with every result checked, then renamed over the target. The
// rename is atomic, so a reader (or the next start of the program) sees
// either the old file or the complete new one.
#include "saves/safe_file.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

std::string safe_file_temp_name(const std::string& target) { return target + ".tmp"; }

static int create_temp(const std::string& temp) {
  return ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

static bool write_all(int fd, const uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Syncs and closes the temporary file and renames it over the target when
// everything so far succeeded; otherwise, or when one of these steps fails,
// removes it. errno keeps the first failure's error.
static SafeFileResult finish(int fd, bool ok, const std::string& temp, const std::string& target) {
  int error = errno;
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    error = errno;
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (ok) return SAFE_FILE_OK;
  ::unlink(temp.c_str());
  errno = error;
  return SAFE_FILE_WRITE_FAILED;
}

SafeFileResult safe_file_write(const std::string& target, const void* data, std::size_t size) {
  const std::string temp = safe_file_temp_name(target);
  const int fd = create_temp(temp);
  if (fd < 0) return SAFE_FILE_CREATE_FAILED;
  const bool ok = write_all(fd, static_cast<const uint8_t*>(data), size);
  return finish(fd, ok, temp, target);
}

SafeFileResult safe_file_write_gz(const std::string& target, const void* data, std::size_t size) {
  const std::string temp = safe_file_temp_name(target);
  const int fd = create_temp(temp);
  if (fd < 0) return SAFE_FILE_CREATE_FAILED;
  // The gzip stream gets a descriptor of its own to close, so the file can
  // still be synced after the stream has written its trailer.
  const int stream_fd = ::dup(fd);
  gzFile stream = stream_fd >= 0 ? gzdopen(stream_fd, "wb") : nullptr;
  if (stream == nullptr) {
    if (stream_fd >= 0) ::close(stream_fd);
    return finish(fd, false, temp, target);
  }
  bool ok = true;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  while (ok && size > 0) {
    const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30));
    ok = gzwrite(stream, bytes, chunk) == static_cast<int>(chunk);
    bytes += chunk;
    size -= chunk;
  }
  // The trailer and the last compressed bytes are written by the close.
  int error = errno;
  if (gzclose(stream) != Z_OK && ok) {
    ok = false;
    error = errno;
  }
  errno = error;
  return finish(fd, ok, temp, target);
}
