#include "game/hidden_page_memory.h"

#include "game/web_process/free_memory.h"

namespace tembrix {
namespace {

// Long enough for the page to have handled being hidden (a game pauses and
// lets go of what it drew), short enough to come before the user's next open
// in most cases. Moving the view between the popup and a window also unmaps
// it; it is mapped again at once, which calls the release off.
constexpr guint kHiddenForMs = 2000;

}  // namespace

HiddenPageMemory::HiddenPageMemory(WebKitWebView* view)
    : view_(view),
      unmap_(view, g_signal_connect(view, "unmap", G_CALLBACK(&HiddenPageMemory::onUnmap), this)),
      map_(view, g_signal_connect(view, "map", G_CALLBACK(&HiddenPageMemory::onMap), this)) {}

void HiddenPageMemory::onUnmap(GtkWidget*, gpointer self) {
  auto* memory = static_cast<HiddenPageMemory*>(self);
  memory->release_.reset(g_timeout_add(kHiddenForMs, &HiddenPageMemory::onHiddenLongEnough, memory));
}

void HiddenPageMemory::onMap(GtkWidget*, gpointer self) { static_cast<HiddenPageMemory*>(self)->release_.reset(); }

gboolean HiddenPageMemory::onHiddenLongEnough(gpointer self) {
  auto* memory = static_cast<HiddenPageMemory*>(self);
  memory->release_.forget();
  // No answer is needed; without the web process module nobody answers.
  webkit_web_view_send_message_to_page(memory->view_, webkit_user_message_new(kReleaseFreeMemory, nullptr),
                                       nullptr, nullptr, nullptr);
  return G_SOURCE_REMOVE;
}

}  // namespace tembrix
