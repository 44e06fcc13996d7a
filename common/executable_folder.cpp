/*
 * Finds the program's folder through Linux's /proc/self/exe link, whatever directory it was
 * started from.
 */
#include "common/executable_folder.h"

namespace tembrix {

std::filesystem::path executableFolder() {
  std::error_code error;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::current_path() : exe.parent_path();
}

}  // namespace tembrix
