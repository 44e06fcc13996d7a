#include "app/presentation_plan.h"

#include "app/start_arguments.h"

namespace tembrix {

PresentationPlan planPresentation(DisplayKind display, std::uint32_t time, std::string_view token) {
  PresentationPlan plan{TokenUse::Ignored, time};
  if (token.empty()) return plan;
  switch (display) {
    case DisplayKind::X11:
      plan.token = TokenUse::StartupId;
      if (!plan.time) plan.time = startupIdTime(token);
      break;
    case DisplayKind::Wayland:
      // The token is the compositor's own proof of the launch; it carries no
      // time that means anything here.
      plan.token = TokenUse::ActivationToken;
      break;
    case DisplayKind::Other:
      break;
  }
  return plan;
}

}  // namespace tembrix
