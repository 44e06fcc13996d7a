// The page's web process runs inside bubblewrap and sees the page's folder but
// not the user's files; the page still loads and plays. The inspector is on
// only for page authors.
#include <unistd.h>

#include "game/web_process/free_memory.h"
#include "tests/integration/app/shell_fixture.h"
#include "tests/support/web_processes.h"

namespace tembrix::test {
namespace {

std::string mountNamespace(pid_t pid) {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/ns/mnt", error).string();
}

class Sandbox : public ShellFixture {};

TEST_F(Sandbox, TheWebProcessRunsInsideBubblewrapAndSeesOnlyThePage) {
  startShell(R"({"snake":5})");
  const auto processes = webProcesses();
  ASSERT_EQ(processes.size(), 1u);
  const pid_t web = processes.back();

  std::vector<std::string> ancestors;
  for (pid_t p = parentOf(web); p > 1 && p != getpid(); p = parentOf(p)) ancestors.push_back(processName(p));
  EXPECT_NE(std::find(ancestors.begin(), ancestors.end(), "bwrap"), ancestors.end());
  EXPECT_NE(mountNamespace(web), mountNamespace(getpid()));

  // What the process sees, through its own root.
  const std::filesystem::path root = "/proc/" + std::to_string(web) + "/root";
  const std::filesystem::path pageFolder = std::filesystem::weakly_canonical(TEMBRIX_SOURCE_DIR "/tests/fixtures/page");
  EXPECT_TRUE(std::filesystem::exists(root / pageFolder.relative_path() / "game.html"));
  EXPECT_FALSE(std::filesystem::exists(root / (dir.path() / "defaults.json").relative_path())) << "the settings";
  EXPECT_FALSE(std::filesystem::exists(root / std::filesystem::path(g_get_home_dir()).relative_path() / "Desktop"));
  EXPECT_FALSE(std::filesystem::exists(root / pageFolder.parent_path().relative_path() / "signin")) << "beside the page";

  // And the page works as before: its record, its messages.
  EXPECT_EQ(page("window.__seen.bestAtStart"), R"({"snake":5})");
  post("store", "'{\"snake\":6}'");
  EXPECT_EQ(storedOnDisk("tembrix-best"), "{\"snake\":6}");
}

TEST_F(Sandbox, TheWebProcessModuleGivesFreeHeapPagesBack) {
  // What the view asks of its hidden page (hidden_page_memory.h), asked here
  // at once: the module must load inside the sandbox and answer.
  startShell();
  std::optional<bool> answer;
  webkit_web_view_send_message_to_page(
      webView(), webkit_user_message_new(kReleaseFreeMemory, nullptr), nullptr,
      +[](GObject* view, GAsyncResult* result, gpointer out) {
        GError* error = nullptr;
        GObjectPtr<WebKitUserMessage> reply(
            webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, &error));
        GErrorPtr owned(error);
        if (reply && webkit_user_message_get_parameters(reply.get())) {
          *static_cast<std::optional<bool>*>(out) = g_variant_get_boolean(webkit_user_message_get_parameters(reply.get()));
        }
      },
      &answer);
  EXPECT_TRUE(runUntil([&] { return answer.has_value(); })) << "no answer from the web process module";
}

struct Developer {
  const char* value;  // TEMBRIX_DEVELOPER, or unset
  bool inspector;
};

void PrintTo(const Developer& c, std::ostream* os) { *os << (c.value ? c.value : "(unset)"); }

class DeveloperTools : public ShellFixture, public testing::WithParamInterface<Developer> {
 protected:
  void TearDown() override {
    ShellFixture::TearDown();
    g_unsetenv("TEMBRIX_DEVELOPER");
  }
};

TEST_P(DeveloperTools, AreOnOnlyForPageAuthors) {
  if (GetParam().value) g_setenv("TEMBRIX_DEVELOPER", GetParam().value, TRUE);
  startShell();
  EXPECT_EQ(webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(webView())) != FALSE,
            GetParam().inspector);
}

INSTANTIATE_TEST_SUITE_P(Values, DeveloperTools,
                         testing::Values(Developer{nullptr, false}, Developer{"0", false}, Developer{"yes", false},
                                         Developer{"1", true}));

}  // namespace
}  // namespace tembrix::test
