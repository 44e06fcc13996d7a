#include "lan/link_options.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tembrix::lan {
namespace {

struct Fd {
  int fd;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

int readOption(int fd, const SocketOption& option) {
  int value = -1;
  socklen_t size = sizeof value;
  EXPECT_EQ(getsockopt(fd, option.level, option.name, &value, &size), 0);
  return value;
}

// Both ends of a loopback TCP connection: the connecting one (the guest's)
// and the accepted one (the host's) take every option as given.
TEST(LinkOptions, BothEndsOfARealConnectionTakeThem) {
  Fd server(socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(server.fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(server.fd, 1), 0);
  socklen_t size = sizeof address;
  ASSERT_EQ(getsockname(server.fd, reinterpret_cast<sockaddr*>(&address), &size), 0);
  Fd client(socket(AF_INET, SOCK_STREAM, 0));
  ASSERT_EQ(connect(client.fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  Fd accepted(accept(server.fd, nullptr, nullptr));
  ASSERT_GE(accepted.fd, 0);

  for (int fd : {client.fd, accepted.fd}) {
    EXPECT_TRUE(applyLinkOptions(fd).empty());
    for (const auto& option : linkSocketOptions()) {
      EXPECT_EQ(readOption(fd, option), option.value) << "level " << option.level << " option " << option.name;
    }
  }
}

TEST(LinkOptions, AQuietVanishedPeerEndsTheLinkInTime) {
  const auto options = linkSocketOptions();
  const auto value = [&](int level, int name) {
    for (const auto& option : options) {
      if (option.level == level && option.name == name) return option.value;
    }
    ADD_FAILURE() << "option " << name << " not set";
    return 0;
  };
  EXPECT_EQ(value(SOL_SOCKET, SO_KEEPALIVE), 1);
  EXPECT_EQ(value(IPPROTO_TCP, TCP_NODELAY), 1);
  const int quietLimit =
      value(IPPROTO_TCP, TCP_KEEPIDLE) + value(IPPROTO_TCP, TCP_KEEPINTVL) * value(IPPROTO_TCP, TCP_KEEPCNT);
  EXPECT_LT(quietLimit, linkDeadSeconds);
  EXPECT_GT(value(IPPROTO_TCP, TCP_USER_TIMEOUT), 0);
  EXPECT_LT(value(IPPROTO_TCP, TCP_USER_TIMEOUT), 1000 * linkDeadSeconds);
}

TEST(LinkOptions, ASocketThatIsNotTcpRefusesTheTcpOnes) {
  Fd udp(socket(AF_INET, SOCK_DGRAM, 0));
  const auto refused = applyLinkOptions(udp.fd);
  EXPECT_FALSE(refused.empty());
  for (const auto& option : refused) EXPECT_EQ(option.level, IPPROTO_TCP);
}

}  // namespace
}  // namespace tembrix::lan
