/*
 * Tries two folders relative to the executable and returns the first that holds the web process
 * module, in canonical form, or nothing when neither does.
 */
#include <system_error>

#include "game/resource_location.h"
#include "game/web_process/free_memory.h"

namespace tembrix {

std::optional<std::filesystem::path> findWebProcessModuleFolder() {
  const auto exe = executableFolder();
  for (const auto& folder : {exe / "web-process", exe / TEMBRIX_WEB_PROCESS_FOLDER_FROM_BINARY}) {
    std::error_code error;
    if (std::filesystem::is_regular_file(folder / TEMBRIX_WEB_PROCESS_MODULE_FILE, error)) {
      return std::filesystem::weakly_canonical(folder, error);
    }
  }
  return std::nullopt;
}

}  // namespace tembrix
