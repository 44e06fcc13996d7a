#include "game/card_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace tembrix {
namespace {

// Names tried before giving up: far more cards than anyone saves in a minute.
constexpr int kMaxNumber = 1000;

bool writeAll(int fd, const Bytes& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string numberedCardFileName(std::string_view fileName, int n) {
  if (n <= 1) return std::string(fileName);
  constexpr std::string_view kExtension = ".png";
  const std::string number = " " + std::to_string(n);
  if (!fileName.ends_with(kExtension)) return std::string(fileName) + number;
  std::string named(fileName.substr(0, fileName.size() - kExtension.size()));
  return named + number + std::string(kExtension);
}

std::optional<std::filesystem::path> saveNewCardFile(const std::filesystem::path& folder,
                                                     std::string_view fileName, const Bytes& bytes) {
  for (int n = 1; n <= kMaxNumber; ++n) {
    const std::filesystem::path file = folder / numberedCardFileName(fileName, n);
    // O_EXCL with O_CREAT fails on anything at the name, a symbolic link
    // included (it is not followed); O_NOFOLLOW says so once more.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::nullopt;
    }
    const bool written = writeAll(fd, bytes);
    // A full disk may only show at close.
    const bool closed = ::close(fd) == 0;
    if (written && closed) return file;
    ::unlink(file.c_str());  // the file made just now, never one that was there
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace tembrix
