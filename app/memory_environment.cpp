#include "app/memory_environment.h"

namespace tembrix {

std::vector<EnvironmentSetting> memorySavingEnvironment(const std::function<const char*(const char*)>& lookup) {
  const EnvironmentSetting wanted[] = {
      // GTK 3 gives up GLX, which it probes for its visuals at start.
      {"GDK_GL", "disable"},
      // A render node named here is one WebKit need not ask EGL for. No
      // device answers at /dev/null, so the web process draws without one,
      // as it does anyway in software; the sandbox has /dev/null already.
      {"WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/null"},
      // The DMA-BUF renderer serves accelerated compositing only.
      {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
      // JavaScriptCore reads its options from JSC_ variables.
      {"JSC_useJIT", "0"},
  };
  std::vector<EnvironmentSetting> settings;
  for (const EnvironmentSetting& setting : wanted) {
    if (!lookup(setting.name.c_str())) settings.push_back(setting);
  }
  return settings;
}

}  // namespace tembrix
