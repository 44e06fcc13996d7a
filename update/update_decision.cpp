/*
 * Turns a release, or its absence, into plain data saying what to remember and what to show; it
 * stores and displays nothing itself. isNewerVersion() picks the branch, and `manual` matters only
 * when there is no newer version.
 */
#include "update/update_decision.h"

#include "common/language.h"
#include "update/version_compare.h"
#include "common/web_address.h"

namespace tembrix {

UpdateOutcome decideUpdate(bool manual, const std::optional<FeedRelease>& release, std::string_view current) {
  UpdateOutcome outcome;
  if (!release) {
    if (manual) {
      outcome.notice = Notice{L("Güncelleme denetlenemedi", "Couldn’t Check for Updates"),
                              L("Sürüm bilgisine ulaşılamadı.", "Version information is unavailable."), false};
    }
    // After an automatic check that failed, both members are still empty here.
    return outcome;
  }

  if (isNewerVersion(release->latest, current)) {
    FoundUpdate found{release->latest, std::nullopt};
    // A link that fails this test leaves url empty, yet the version is still reported and the
    // notice below still has offerDownload set.
    if (isWebAddress(release->link)) found.url = release->link;
    outcome.found = std::move(found);
    outcome.notice = Notice{L("Yeni sürüm: v", "New Version: v") + release->latest,
                            L("Sistem tepsisindeki Tembrix menüsünü açıp indirebilirsin.",
                              "Open the Tembrix menu in the system tray to download it."),
                            true};
  } else if (manual) {
    // Names the installed version, not the feed's.
    const std::string version(current);
    outcome.notice = Notice{L("Güncel", "You’re Up to Date"),
                            "v" + version + L(" en son sürüm.", " is the latest version."), false};
  }
  return outcome;
}

}  // namespace tembrix
