/*
 * Checks the socket options of a LAN link on real kernel sockets, and the arithmetic of their time
 * limits. Pair connects two sockets over loopback, applyLinkOptions sets the options on a
 * descriptor and returns the ones it was refused, and readOption asks the kernel what is in force.
 * The last tests follow the user timeout alone, which updateUserTimeout takes to 0 and back while
 * the peer reads nothing.
 */
#include "lan/link_options.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace tembrix::lan {
namespace {

// Owns one descriptor, so a test that an ASSERT ends early still closes it. A negative number, as
// a failed call returns, is left alone.
struct Fd {
  int fd;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) close(fd);
  }
  // A copy would close the same number twice, and the second close could hit a descriptor opened
  // since.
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
struct Pair {
  Fd client{socket(AF_INET, SOCK_STREAM, 0)};
  Fd accepted{-1};
  Pair() {
    // Needed only until accept() has returned; closing the listener at the end of the constructor
    // does not touch the accepted connection.
    Fd server(socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays 0 from the initialisation, so bind() picks a free one and getsockname() below
    // writes it into address for connect().
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(server.fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(server.fd, 1), 0);
    socklen_t size = sizeof address;
    EXPECT_EQ(getsockname(server.fd, reinterpret_cast<sockaddr*>(&address), &size), 0);
    // The kernel completes the handshake into the listen queue, so one thread can connect first
    // and accept afterwards.
    EXPECT_EQ(connect(client.fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    accepted.fd = accept(server.fd, nullptr, nullptr);
  }
};

TEST(LinkOptions, BothEndsOfARealConnectionTakeThem) {
  Pair pair;
  ASSERT_GE(pair.accepted.fd, 0);
  for (int fd : {pair.client.fd, pair.accepted.fd}) {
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
  // Keepalive waits the idle time, then sends its probes one interval apart. Idle 10, interval 5
  // and count 3 would give 10 + 5 * 3 = 25 seconds.
  const int quietLimit =
      value(IPPROTO_TCP, TCP_KEEPIDLE) + value(IPPROTO_TCP, TCP_KEEPINTVL) * value(IPPROTO_TCP, TCP_KEEPCNT);
  EXPECT_LT(quietLimit, linkDeadSeconds);
  EXPECT_GT(value(IPPROTO_TCP, TCP_USER_TIMEOUT), 0);
  // This option is in milliseconds, the keepalive ones in seconds, hence the factor.
  EXPECT_LT(value(IPPROTO_TCP, TCP_USER_TIMEOUT), 1000 * linkDeadSeconds);
}

TEST(LinkOptions, TheUserTimeoutIsLiftedOnlyWhileAPeerThatAcknowledgesEverythingKeepsItsWindowClosed) {
  struct Case {
    bool writesWait;
    unsigned unacknowledged;
    int timeout;
  };
  for (const auto& c : {Case{false, 0, userTimeoutMillis}, Case{false, 5, userTimeoutMillis},
                        Case{true, 3, userTimeoutMillis}, Case{true, 0, 0}}) {
    EXPECT_EQ(userTimeoutFor(c.writesWait, c.unacknowledged), c.timeout) << c.writesWait << " " << c.unacknowledged;
  }
}

// A real peer that does not read: once its window is closed and all sent is
// acknowledged, the sender's user timeout is lifted; once the peer reads and
// the writes go, it is back.
TEST(LinkOptions, AClosedWindowOnARealConnectionLiftsTheUserTimeoutUntilTheWritesGo) {
  Pair pair;
  ASSERT_GE(pair.accepted.fd, 0);
  ASSERT_TRUE(applyLinkOptions(pair.client.fd).empty());
  ASSERT_TRUE(applyLinkOptions(pair.accepted.fd).empty());
  const SocketOption userTimeout{IPPROTO_TCP, TCP_USER_TIMEOUT, 0};
  // Without this the loop below would block for good in send() once the buffers are full, as
  // nobody reads the other end.
  fcntl(pair.client.fd, F_SETFL, fcntl(pair.client.fd, F_GETFL) | O_NONBLOCK);
  std::vector<char> block(65536, 'x');
  while (send(pair.client.fd, block.data(), block.size(), 0) > 0) {
  }
  // The peer acknowledges what it has taken in (at once on loopback).
  for (int i = 0; i < 200 && readOption(pair.client.fd, userTimeout) != 0; ++i) {
    // Asked again each round because data may still be unacknowledged at first, which keeps the
    // timeout. 200 rounds of 10 ms allow about two seconds.
    ASSERT_TRUE(updateUserTimeout(pair.client.fd, true));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(readOption(pair.client.fd, userTimeout), 0);
  // Writes that do not wait bring it back.
  ASSERT_TRUE(updateUserTimeout(pair.client.fd, false));
  // The peer has still read nothing, so passing false is enough to restore the timeout.
  EXPECT_EQ(readOption(pair.client.fd, userTimeout), userTimeoutMillis);
}

TEST(LinkOptions, ASocketThatIsNotTcpRefusesTheTcpOnes) {
  Fd udp(socket(AF_INET, SOCK_DGRAM, 0));
  const auto refused = applyLinkOptions(udp.fd);
  EXPECT_FALSE(refused.empty());
  // Options at SOL_SOCKET level are accepted on a UDP socket too, so only TCP ones may come back.
  for (const auto& option : refused) EXPECT_EQ(option.level, IPPROTO_TCP);
  EXPECT_FALSE(updateUserTimeout(udp.fd, true));
}

}  // namespace
}  // namespace tembrix::lan
