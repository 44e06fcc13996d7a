#include "lan/link_options.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace tembrix::lan {

// A quiet link ends once the probes go unanswered: idle + interval x probes.
// With TCP_USER_TIMEOUT set, Linux also ends it once that long has passed
// since the last packet received and a probe is out, so the user timeout must
// not undercut the probes' own schedule.
static_assert(keepIdleSeconds + keepIntervalSeconds * keepProbes < linkDeadSeconds);
static_assert(userTimeoutMillis >= 1000 * (keepIdleSeconds + keepIntervalSeconds));
static_assert(userTimeoutMillis < 1000 * linkDeadSeconds);

std::vector<SocketOption> linkSocketOptions() {
  return {
      {IPPROTO_TCP, TCP_NODELAY, 1},
      {SOL_SOCKET, SO_KEEPALIVE, 1},
      {IPPROTO_TCP, TCP_KEEPIDLE, keepIdleSeconds},
      {IPPROTO_TCP, TCP_KEEPINTVL, keepIntervalSeconds},
      {IPPROTO_TCP, TCP_KEEPCNT, keepProbes},
      {IPPROTO_TCP, TCP_USER_TIMEOUT, userTimeoutMillis},
  };
}

int userTimeoutFor(bool writesWait, unsigned unacknowledged) {
  return writesWait && unacknowledged == 0 ? 0 : userTimeoutMillis;
}

bool updateUserTimeout(int fd, bool writesWait) {
  tcp_info info{};
  socklen_t size = sizeof info;
  if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return false;
  const int wanted = userTimeoutFor(writesWait, info.tcpi_unacked);
  int current = -1;
  size = sizeof current;
  if (getsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &current, &size) == 0 && current == wanted) return true;
  return setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &wanted, sizeof wanted) == 0;
}

std::vector<SocketOption> applyLinkOptions(int fd) {
  std::vector<SocketOption> refused;
  for (const auto& option : linkSocketOptions()) {
    // TCP_USER_TIMEOUT takes an unsigned int, the others an int: same size.
    if (setsockopt(fd, option.level, option.name, &option.value, sizeof option.value) != 0) refused.push_back(option);
  }
  return refused;
}

}  // namespace tembrix::lan
