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
// The timeout a guest's connection attempt is given (GSocketClient's; a join
// to a host that does not answer failed after 10 s with GLib 2.74). A host on
// the same network answers in milliseconds, and a page tries again after a
// failed join.
inline constexpr unsigned connectTimeoutSeconds = 5;

// The options, in the order they are set.
std::vector<SocketOption> linkSocketOptions();

// Sets them on the TCP socket `fd`; gives back those the system refused.
std::vector<SocketOption> applyLinkOptions(int fd);

// Linux also ends a link on the user timeout when the peer's receive window
// stays closed that long, although the peer answers every probe: a peer
// whose page is behind and reads slowly. So while writes wait and the peer
// has acknowledged everything sent (its window is closed, its computer
// answers), the user timeout is lifted; it comes back once anything sent goes
// unacknowledged or the writes go again. (A peer that vanishes with its
// window closed is then left to the kernel's own probe limit.)
// The user timeout, in milliseconds, for that state.
int userTimeoutFor(bool writesWait, unsigned unacknowledged);
// How often a connection whose writes wait looks at that state.
inline constexpr int windowCheckMillis = 1000;
static_assert(windowCheckMillis * 3 < userTimeoutMillis);

// Sets the user timeout that fits the socket's state now; false when the
// state cannot be read.
bool updateUserTimeout(int fd, bool writesWait);

}  // namespace tembrix::lan
