#include "game/card_sink.h"

#include <ctime>
#include <gtk/gtk.h>

#include "common/glib_ptr.h"
#include "game/card_file.h"

namespace tembrix {
namespace {

GtkClipboard* clipboard() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

// Takes the selection (GTK wants at least one target to offer) and lets it go
// at once, so that whatever another program held there is gone too: clearing
// alone only drops what this process owns.
void emptyClipboard() {
  static const GtkTargetEntry placeholder = {const_cast<gchar*>("application/x-tembrix-empty"), 0, 0};
  GtkClipboard* board = clipboard();
  gtk_clipboard_set_with_data(
      board, &placeholder, 1, [](GtkClipboard*, GtkSelectionData*, guint, gpointer) {},
      [](GtkClipboard*, gpointer) {}, nullptr);
  gtk_clipboard_clear(board);
}

GObjectPtr<GdkPixbuf> imageFrom(const Bytes& bytes) {
  if (bytes.empty()) return nullptr;
  auto loader = adopt(gdk_pixbuf_loader_new());
  // A failed write closes the loader itself; otherwise it must be closed here.
  if (!gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), nullptr)) return nullptr;
  if (!gdk_pixbuf_loader_close(loader.get(), nullptr)) return nullptr;
  return retain(gdk_pixbuf_loader_get_pixbuf(loader.get()));
}

std::tm localNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace

bool copyImageToClipboard(const Bytes& png) {
  emptyClipboard();
  auto image = imageFrom(png);
  if (!image) return false;
  GtkClipboard* board = clipboard();
  gtk_clipboard_set_image(board, image.get());
  gtk_clipboard_set_can_store(board, nullptr, 0);
  return true;
}

void storeClipboardForQuit() { gtk_clipboard_store(clipboard()); }

std::filesystem::path desktopFolder() {
  const char* desktop = g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP);
  std::error_code error;
  if (desktop && std::filesystem::is_directory(desktop, error)) return desktop;
  return g_get_home_dir();
}

std::optional<std::string> handleCard(const std::string& how, const Bytes& png,
                                      const std::string& name) {
  if (how == "copy") {
    if (!copyImageToClipboard(png)) return std::nullopt;
    return cardCopiedText();
  }
  // A second card in the same minute gets a number rather than replace the first.
  return saveNewCardFile(desktopFolder(), cardFileName(name, localNow()), png) ? cardSavedText()
                                                                             : cardSaveFailedText();
}

void handleCardMessage(const nlohmann::json& object,
                       const std::function<void(const std::string& script)>& evaluate) {
  auto card = readScoreCard(object);
  if (!card) return;
  if (auto toast = handleCard(card->how, card->png, card->name)) evaluate(toastScript(*toast));
}

}  // namespace tembrix
