#include "game/card_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <gtk/gtk.h>

#include "common/glib_ptr.h"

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

bool writeCardFile(const std::filesystem::path& file, const Bytes& bytes) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<std::size_t>(n);
  }
  // A full disk may only show at close.
  return ::close(fd) == 0 && ok;
}

std::optional<std::string> handleCard(const std::string& how, const Bytes& png,
                                      const std::string& name) {
  if (how == "copy") {
    if (!copyImageToClipboard(png)) return std::nullopt;
    return cardCopiedText();
  }
  const auto file = desktopFolder() / cardFileName(name, localNow());
  return writeCardFile(file, png) ? cardSavedText() : cardSaveFailedText();
}

void handleCardMessage(const nlohmann::json& object,
                       const std::function<void(const std::string& script)>& evaluate) {
  auto card = readScoreCard(object);
  if (!card) return;
  if (auto toast = handleCard(card->how, card->png, card->name)) evaluate(toastScript(*toast));
}

}  // namespace tembrix
