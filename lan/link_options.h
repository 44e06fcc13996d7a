// The TCP options of a LAN link's socket, set on both ends (the host's
// accepted connection and the guest's): no Nagle delay for the small frames,
// and a peer that vanishes (sleeps, leaves the network, loses its cable) ends
// the link within linkDeadSeconds, whether the link is quiet or data waits
// for its acknowledgement. Nothing of this changes the bytes on the wire.
//
// Quiet link: after keepIdleSeconds without a packet the kernel probes every
// keepIntervalSeconds; a peer whose computer answers the probes (however long
// its player thinks) keeps the link. Data sent and not acknowledged: the
// kernel gives up after userTimeoutMillis. Either way the socket then fails
// with an error, which the pending read reports, and the page hears "closed".
#pragma once

#include <vector>

namespace tembrix::lan {

struct SocketOption {
  int level;
  int name;
  int value;
  bool operator==(const SocketOption&) const = default;
};

inline constexpr int keepIdleSeconds = 4;
inline constexpr int keepIntervalSeconds = 2;
inline constexpr int keepProbes = 3;
inline constexpr int userTimeoutMillis = 10000;
// The most time from the peer's last packet to the end of the link.
inline constexpr int linkDeadSeconds = 15;

// The options, in the order they are set.
std::vector<SocketOption> linkSocketOptions();

// Sets them on the TCP socket `fd`; gives back those the system refused.
std::vector<SocketOption> applyLinkOptions(int fd);

}  // namespace tembrix::lan
