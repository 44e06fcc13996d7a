/*
 * Checks one request and reply over sway's IPC protocol against a small server on a real Unix
 * socket. The server's thread accepts a single client, reads at most one header and writes back
 * prepared bytes, so a case decides exactly what swayRequest receives. A well-formed reply must
 * give its payload, and a broken one or a missing socket must give nullopt.
 */
#include "app/sway_ipc.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "tests/support/temp_dir.h"

namespace tembrix {
namespace {

// Six magic bytes, then length and type in the machine's own byte order, 14 bytes in all. The
// explicit count leaves out the string's terminator, so magic must hold at least six characters.
std::string header(std::uint32_t length, std::uint32_t type, const char* magic = "i3-ipc") {
  std::string out(magic, 6);
  out.append(reinterpret_cast<const char*>(&length), 4);
  out.append(reinterpret_cast<const char*>(&type), 4);
  return out;
}

// A stand-in for sway's socket: takes one request, keeps its bytes, and
// answers with `answer` before closing.
class FakeSway {
 public:
  explicit FakeSway(std::string answer) : path_((dir_.path() / "sway-ipc.sock").string()) {
    listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Listening starts before the thread does, so a client can connect as soon as the constructor
    // returns and waits in the backlog until accept.
    EXPECT_EQ(listen(listener_, 1), 0);
    thread_ = std::thread([this, answer = std::move(answer)] {
      const int client = accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      char buffer[14];
      std::size_t got = 0;
      // A stream socket may deliver the header in pieces; a closed connection or an error ends the
      // loop with fewer bytes.
      while (got < sizeof buffer) {
        const ssize_t n = read(client, buffer + got, sizeof buffer - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
      }
      request_.assign(buffer, got);
      if (!answer.empty()) {
        EXPECT_EQ(write(client, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
      }
      close(client);
    });
  }
  ~FakeSway() {
    // The thread still uses the listener, so it is joined before the close. That join needs a
    // client to have connected, because accept waits for one.
    finish();
    close(listener_);
  }
  const std::string& path() const { return path_; }
  // The request's bytes, once the exchange is over.
  std::string finish() {
    // A second call, such as the destructor's after a test's own, skips the join. Once joined,
    // request_ can be read without a lock.
    if (thread_.joinable()) thread_.join();
    return request_;
  }

 private:
  test::TempDir dir_;
  std::string path_;
  int listener_ = -1;
  std::string request_;
  std::thread thread_;
};

TEST(SwayRequest, SendsTheTypeWithAnEmptyPayloadAndReturnsTheReply) {
  const std::string payload = R"([{"visible":true}])";
  FakeSway sway(header(payload.size(), kSwayGetWorkspaces) + payload);
  EXPECT_EQ(swayRequest(sway.path(), kSwayGetWorkspaces), payload);
  EXPECT_EQ(sway.finish(), header(0, kSwayGetWorkspaces));
}

struct BadReply {
  const char* what;
  std::string answer;
};

void PrintTo(const BadReply& c, std::ostream* os) { *os << c.what; }

class SwayBadReply : public testing::TestWithParam<BadReply> {};

TEST_P(SwayBadReply, GivesNothing) {
  FakeSway sway(GetParam().answer);
  EXPECT_EQ(swayRequest(sway.path(), kSwayGetWorkspaces), std::nullopt);
}

// CutOffPayload announces 100 bytes but sends 2, and FarTooLong announces 64 MiB and sends none.
// The names become test names, so they hold letters only.
INSTANTIATE_TEST_SUITE_P(
    Replies, SwayBadReply,
    testing::Values(BadReply{"WrongMagic", header(2, kSwayGetWorkspaces, "i4-ipc") + "[]"},
                    BadReply{"AnotherType", header(2, 0) + "[]"},
                    BadReply{"CutOffPayload", header(100, kSwayGetWorkspaces) + "[]"},
                    BadReply{"CutOffHeader", std::string("i3-i")},
                    BadReply{"NoAnswer", std::string()},
                    BadReply{"FarTooLong", header(64u << 20, kSwayGetWorkspaces)}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(SwayRequest, NoSocketGivesNothing) {
  test::TempDir dir;
  EXPECT_EQ(swayRequest((dir.path() / "none.sock").string(), kSwayGetWorkspaces), std::nullopt);
}

}  // namespace
}  // namespace tembrix
