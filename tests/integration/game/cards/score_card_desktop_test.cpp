// Score cards on a real desktop: files in a temporary Desktop folder, images
// on the X CLIPBOARD as other programs read them, toasts in the real page.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "common/language.h"
#include "common/glib_ptr.h"
#include "game/appearance.h"
#include "game/card_sink.h"
#include "game/defaults_store.h"
#include "game/game_view.h"
#include "game/settings_page_host.h"
#include "tests/support/main_loop.h"
#include "tests/support/page_probe.h"
#include "tests/support/temp_dir.h"

namespace tembrix {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The encoder returns a newly allocated C string; the return copies it into a std::string before
// the pointer frees it.
std::string base64Of(const Bytes& bytes) {
  GCharPtr text(g_base64_encode(bytes.data(), bytes.size()));
  return text.get();
}

json cardMessage(const std::string& how, const Bytes& png, const std::string& name) {
  return {{"how", how}, {"data", "data:image/png;base64," + base64Of(png)}, {"name", name}};
}

// A small picture whose pixels all differ, and its PNG bytes.
GObjectPtr<GdkPixbuf> samplePicture() {
  auto picture = adopt(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 3, 2));
  guchar* pixels = gdk_pixbuf_get_pixels(picture.get());
  // Rows may be padded, so the next row is found by the stride and not by 3 * 4 = 12 bytes.
  const int stride = gdk_pixbuf_get_rowstride(picture.get());
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      guchar* p = pixels + y * stride + x * 4;
      // Red depends on x alone and green on y alone, so no two positions share a colour. The
      // largest values, at x = 2, y = 1, are 81, 92 and 33, well within a byte.
      p[0] = static_cast<guchar>(40 * x + 1);
      p[1] = static_cast<guchar>(90 * y + 2);
      p[2] = static_cast<guchar>(x * y * 30 + 3);
      p[3] = 255;
    }
  }
  return picture;
}

Bytes pngOf(GdkPixbuf* picture) {
  gchar* buffer = nullptr;
  gsize size = 0;
  // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value.
  EXPECT_TRUE(gdk_pixbuf_save_to_buffer(picture, &buffer, &size, "png", nullptr, nullptr));
  GCharPtr owned(buffer);
  return Bytes(buffer, buffer + size);
}

// The visible pixels, row by row, without the row padding.
std::string pixelsOf(GdkPixbuf* picture) {
  std::string rows;
  // Counted in bytes, not pixels: the 3-pixel RGBA sample gives 12 a row and 24 in all. Two
  // pictures therefore compare equal only if they also have the same number of channels.
  const int width = gdk_pixbuf_get_width(picture) * gdk_pixbuf_get_n_channels(picture);
  for (int y = 0; y < gdk_pixbuf_get_height(picture); ++y) {
    const guchar* row = gdk_pixbuf_read_pixels(picture) + y * gdk_pixbuf_get_rowstride(picture);
    rows.append(reinterpret_cast<const char*>(row), width);
  }
  return rows;
}

// The defaults stand for a program that could not be started. The status means something only when
// exited is true; a program ended by a signal leaves it at -1.
struct Ran {
  bool exited = false;
  int status = -1;
  std::string out;
};

// Runs a program to its end while this process keeps serving its own
// selections on the main loop.
Ran run(const std::vector<const char*>& argv) {
  std::vector<const char*> terminated(argv);
  // GLib finds the end of the argument list by its null entry.
  terminated.push_back(nullptr);
  auto process = adopt(g_subprocess_newv(terminated.data(),
                                         static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                                                       G_SUBPROCESS_FLAGS_STDERR_SILENCE),
                                         nullptr));
  Ran ran;
  if (!process) return ran;
  // The callback writes into this stack variable, so run() must not return before done is set.
  struct State {
    bool done = false;
    GBytes* out = nullptr;
  } state;
  g_subprocess_communicate_async(
      process.get(), nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* s = static_cast<State*>(data);
        g_subprocess_communicate_finish(G_SUBPROCESS(source), result, &s->out, nullptr, nullptr);
        s->done = true;
      },
      &state);
  // Waiting by turning the main loop matters when the program is xclip asking for a selection this
  // process owns: a blocking wait would leave both sides waiting for each other.
  if (!test::runUntil([&] { return state.done; })) {
    g_subprocess_force_exit(process.get());
    // Even after the kill the callback is still to come, and it holds a pointer to state, so it is
    // waited for as well.
    test::runUntil([&] { return state.done; });
  }
  GBytesPtr out(state.out);
  if (out) {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(out.get(), &size));
    ran.out.assign(data, size);
  }
  ran.exited = g_subprocess_get_if_exited(process.get());
  // GLib allows the exit status to be asked for only after a normal exit, not after a signal such
  // as the forced exit above.
  if (ran.exited) ran.status = g_subprocess_get_exit_status(process.get());
  return ran;
}

// Looks at the folder's own entries only, not into subfolders, and returns them in no particular
// order.
std::vector<fs::path> filesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& item : fs::directory_iterator(folder)) {
    if (item.is_regular_file()) files.push_back(item.path());
  }
  return files;
}

// Waits out the last seconds of a minute, so that two saves in a row share it.
void awayFromMinuteEnd() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // At second 57 this sleeps 4 seconds and wakes at second 1 of the next minute.
  if (local.tm_sec >= 57) std::this_thread::sleep_for(std::chrono::seconds(61 - local.tm_sec));
}

// One page and window serve the whole suite, while each test gets a fresh temporary folder. What a
// test leaves in the page, the language flag or the suite's home would reach the next one, so
// SetUp, TearDown and the tests clear it.
class ScoreCardsOnTheDesktop : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    suiteHome = new test::TempHome;
    g_setenv("TEMBRIX_RESOURCE_DIR", TEMBRIX_SOURCE_DIR "/tests/fixtures/page", TRUE);
    defaults = new DefaultsStore(suiteHome->configHome() / "tembrix" / "defaults");
    appearance = new AppearanceSetter;
    pageHost = new SettingsPageHost(*defaults, *appearance);
    game = new std::shared_ptr<GameView>(std::make_shared<GameView>(*pageHost));
    (*game)->loadViewIfNeeded();
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_container_add(GTK_CONTAINER(window), (*game)->widget());
    gtk_widget_show_all(window);
    ASSERT_TRUE(test::runUntil([] { return (*game)->pageLoaded(); }));
  }

  // Takes things down in the reverse order of building: the window that contains the game's widget
  // first, then the game, then the page host, and last the objects the host was given by
  // reference.
  static void TearDownTestSuite() {
    gtk_widget_destroy(window);
    delete game;
    delete pageHost;
    delete appearance;
    delete defaults;
    delete suiteHome;
  }

  void SetUp() override {
    useDesktop(home / "Desktop");
    fs::create_directories(home / "Desktop");
    // The page outlives each test, so its list of toasts is emptied here; the tests compare
    // against the complete list.
    test::evaluateInPage((*game)->webView(), "window.__seen.toasts = []");
  }

  void TearDown() override { shellTurkish = false; }

  // Points the XDG Desktop folder at `folder` through user-dirs.dirs.
  void useDesktop(const fs::path& folder) {
    test::writeFile(suiteHome->configHome() / "user-dirs.dirs",
                    "XDG_DESKTOP_DIR=\"" + folder.string() + "\"\n");
    // GLib remembers the special folders after reading them once; without the reload it would go
    // on returning the previous test's Desktop.
    g_reload_user_special_dirs_cache();
  }

  void send(const json& message) {
    // Hands the message straight to the handler, without the page posting it; only the scripts
    // that come back run in the page.
    handleCardMessage(message, [](const std::string& script) { (*game)->evaluate(script); });
  }

  // Read after every script sent before it, so those toasts have been shown.
  json toasts() { return test::evaluateInPage((*game)->webView(), "window.__seen.toasts"); }

  static inline test::TempHome* suiteHome = nullptr;
  static inline DefaultsStore* defaults = nullptr;
  static inline AppearanceSetter* appearance = nullptr;
  static inline SettingsPageHost* pageHost = nullptr;
  static inline std::shared_ptr<GameView>* game = nullptr;
  static inline GtkWidget* window = nullptr;
  // Must stay declared before home, which is initialised from its path.
  test::TempDir scratch;
  fs::path home = scratch.path();
};

TEST_F(ScoreCardsOnTheDesktop, SaveWritesTheDecodedBytesUnchangedAndToasts) {
  // Not a PNG at all: save mode writes whatever was decoded.
  const Bytes bytes = {0x00, 0xff, 0x0a, 0x0d, '\'', 0x89, 'P', 'N', 'G', 0x00};
  send(cardMessage("save", bytes, "a/b"));

  const auto files = filesIn(home / "Desktop");
  ASSERT_EQ(files.size(), 1u);
  const std::string name = files[0].filename().string();
  EXPECT_TRUE(name.starts_with("Tembrix a-b ") && name.ends_with(".png")) << name;
  // Only the length is compared, so the sample's date and time don't matter: both names have 32
  // characters. A numbered name such as "... 14.05 2.png" would be two longer.
  EXPECT_EQ(name.size(), std::string("Tembrix a-b 2025-03-03 14.05.png").size()) << name;
  const std::string written = test::readFile(files[0]);
  // The zero bytes, line feed and carriage return would show up a write that stops at a terminator
  // or translates line ends.
  EXPECT_EQ(Bytes(written.begin(), written.end()), bytes);
  EXPECT_EQ(toasts(), json::array({"Saved to Desktop"}));
}

TEST_F(ScoreCardsOnTheDesktop, EveryHowButExactlyCopySaves) {
  for (const char* how : {"Copy", "COPY", "save", "", "copy "}) {
    // A folder for each value keeps every count at 1, although all the cards have the same name
    // and are saved within moments of each other.
    const fs::path desktop = home / ("Desktop for " + std::string(how));
    fs::create_directories(desktop);
    useDesktop(desktop);
    send(cardMessage(how, {1, 2, 3}, "x"));
    EXPECT_EQ(filesIn(desktop).size(), 1u) << "how: '" << how << "'";
  }
  EXPECT_EQ(toasts().size(), 5u);
}

TEST_F(ScoreCardsOnTheDesktop, ASecondSaveInTheSameMinuteKeepsTheFirst) {
  awayFromMinuteEnd();
  send(cardMessage("save", {1, 1, 1, 1}, "oyun"));
  send(cardMessage("save", {2, 2}, "oyun"));
  const auto files = filesIn(home / "Desktop");
  ASSERT_EQ(files.size(), 2u);
  std::map<std::string, std::string> cards;
  for (const auto& file : files) cards[file.filename().string()] = test::readFile(file);
  // Only a starting value: a space sorts before a dot, so "... 14.05 2.png" comes ahead of "...
  // 14.05.png" in the map, and the loop has to find the shorter name.
  std::string first = cards.begin()->first;
  for (const auto& [name, content] : cards) {
    if (name.size() < first.size()) first = name;  // the first card's name has no number
  }
  ASSERT_TRUE(first.ends_with(".png")) << first;
  const std::string second = first.substr(0, first.size() - 4) + " 2.png";
  EXPECT_EQ(cards[first], std::string("\x01\x01\x01\x01"));
  // A missing name makes operator[] insert an empty string, so the comparison fails instead of
  // crashing.
  EXPECT_EQ(cards[second], std::string("\x02\x02"));
  EXPECT_EQ(toasts(), json::array({"Saved to Desktop", "Saved to Desktop"}));
}

TEST_F(ScoreCardsOnTheDesktop, WithoutADesktopFolderTheCardGoesHome) {
  const fs::path userHome = g_get_home_dir();  // a temporary one, see SetUpTestSuite
  ASSERT_TRUE(filesIn(userHome).empty());
  // This folder is named in the configuration but never created.
  useDesktop(home / "Nowhere");
  send(cardMessage("save", {7}, "oyun"));

  const auto files = filesIn(userHome);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].filename().string().starts_with("Tembrix oyun "));
  EXPECT_EQ(test::readFile(files[0]), std::string("\x07"));
  // The home folder is shared by the suite, and this test requires it to be empty at its start, so
  // the card must not stay behind for a repeated run.
  fs::remove(files[0]);
  EXPECT_EQ(toasts(), json::array({"Saved to Desktop"}));
}

TEST_F(ScoreCardsOnTheDesktop, AFileTheSystemRefusesShowsCouldNotSave) {
  // A name of 300 letters is over the 255 bytes that common Linux file systems allow for one file
  // name.
  send(cardMessage("save", {7}, std::string(300, 'n')));
  EXPECT_TRUE(filesIn(home / "Desktop").empty());
  EXPECT_EQ(toasts(), json::array({"Couldn’t save"}));
}

TEST_F(ScoreCardsOnTheDesktop, TurkishToastsKeepTheirApostropheInThePage) {
  shellTurkish = true;
  send(cardMessage("save", {7}, "oyun"));
  send(cardMessage("save", {7}, std::string(300, 'n')));
  // An apostrophe put unescaped into a single-quoted script string would end it early, and the
  // toast would not appear.
  EXPECT_EQ(toasts(), json::array({"Masaüstü'ne kaydedildi", "Kaydedilemedi"}));
}

TEST_F(ScoreCardsOnTheDesktop, MalformedCardsDoNothing) {
  // Three kinds of damage: a line break after the base64 text, data without its data-URL prefix,
  // and a message with no "how" and no image type. Each must leave neither a file nor a toast.
  send({{"how", "save"}, {"data", "data:image/png;base64,AQID\n"}, {"name", "x"}});
  send({{"how", "save"}, {"data", "AQID"}});
  send({{"data", "data:,AQID"}});
  EXPECT_TRUE(filesIn(home / "Desktop").empty());
  EXPECT_EQ(toasts(), json::array());
}

TEST_F(ScoreCardsOnTheDesktop, CopyPutsTheSameImageOnTheClipboard) {
  auto picture = samplePicture();
  send(cardMessage("copy", pngOf(picture.get()), "x"));
  EXPECT_EQ(toasts(), json::array({"Score card copied to clipboard"}));
  EXPECT_TRUE(filesIn(home / "Desktop").empty());

  const Ran read = run({"xclip", "-selection", "clipboard", "-t", "image/png", "-o"});
  ASSERT_TRUE(read.exited && read.status == 0);
  auto loader = adopt(gdk_pixbuf_loader_new());
  ASSERT_TRUE(gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(read.out.data()),
                                      read.out.size(), nullptr));
  // Closing ends the decoding and reports a truncated image, so it comes before the picture is
  // asked for. The picture belongs to the loader and is valid only as long as the loader lives.
  ASSERT_TRUE(gdk_pixbuf_loader_close(loader.get(), nullptr));
  GdkPixbuf* pasted = gdk_pixbuf_loader_get_pixbuf(loader.get());
  ASSERT_EQ(gdk_pixbuf_get_width(pasted), 3);
  ASSERT_EQ(gdk_pixbuf_get_height(pasted), 2);
  // Pixels are compared and not PNG bytes, since the same picture can be encoded in more than one
  // way.
  EXPECT_EQ(pixelsOf(pasted), pixelsOf(picture.get()));
}

TEST_F(ScoreCardsOnTheDesktop, CopyOfBytesThatAreNoImageLeavesTheClipboardEmpty) {
  // Another program holds text on the clipboard first.
  const char* holder[] = {"xclip", "-quiet", "-selection", "clipboard", nullptr};
  // With -quiet xclip stays in the foreground, so this process itself is the one that holds the
  // selection.
  auto other = adopt(g_subprocess_newv(holder, G_SUBPROCESS_FLAGS_STDIN_PIPE, nullptr));
  ASSERT_TRUE(other);
  GOutputStream* in = g_subprocess_get_stdin_pipe(other.get());
  g_output_stream_write_all(in, "earlier", 7, nullptr, nullptr, nullptr);
  // xclip reads its input to the end before it takes the selection, so the pipe must be closed.
  g_output_stream_close(in, nullptr, nullptr);
  // The holder takes the selection at a moment of its own, so the clipboard is read again until
  // the text appears.
  ASSERT_TRUE(test::runUntil([] {
    return run({"xclip", "-selection", "clipboard", "-o"}).out == "earlier";
  }));

  send(cardMessage("copy", {'n', 'o', 't', ' ', 'p', 'n', 'g'}, "x"));
  // TARGETS asks the owner which formats it offers; empty output means nothing is on offer.
  const Ran targets = run({"xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"});
  EXPECT_TRUE(targets.out.empty()) << targets.out;
  EXPECT_NE(run({"xclip", "-selection", "clipboard", "-o"}).out, "earlier");
  EXPECT_EQ(toasts(), json::array());

  // The holder quits once it has lost the selection; make sure it is gone.
  if (!test::runUntil([&] { return g_subprocess_get_identifier(other.get()) == nullptr; },
                      std::chrono::seconds(5))) {
    // Ends a holder that is still running after five seconds, so that the blocking wait below
    // can't hang.
    g_subprocess_force_exit(other.get());
  }
  g_subprocess_wait(other.get(), nullptr, nullptr);
}

}  // namespace
}  // namespace tembrix
