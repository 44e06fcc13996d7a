// A real link whose peer reads slowly: the host's connection (an accepted
// one, as the listener makes it) keeps sending to a loopback peer that takes
// nothing in for longer than the link's user timeout. Its computer answers
// (the window is closed, every probe is acknowledged), so the link is kept:
// no read error on the connection, and the peer then gets every byte.
#include <arpa/inet.h>
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "common/glib_ptr.h"
#include "lan/gio_connection.h"
#include "lan/link_options.h"
#include "tests/support/main_loop.h"

namespace tembrix {
namespace {

using test::runFor;
using test::runUntil;

TEST(SlowPeer, AClosedWindowLongerThanTheUserTimeoutKeepsTheLink) {
  auto listener = adopt(g_socket_listener_new());
  auto any = adopt(g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4));
  auto address = adopt(g_inet_socket_address_new(any.get(), 0));
  GSocketAddress* bound = nullptr;
  ASSERT_TRUE(g_socket_listener_add_address(listener.get(), address.get(), G_SOCKET_TYPE_STREAM,
                                            G_SOCKET_PROTOCOL_TCP, nullptr, &bound, nullptr));
  auto boundOwner = adopt(bound);
  const guint16 port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));

  // The slow peer: a plain blocking socket that reads nothing for a while.
  auto client = adopt(g_socket_client_new());
  auto peer = adopt(g_socket_client_connect_to_host(client.get(), "127.0.0.1", port, nullptr, nullptr));
  ASSERT_TRUE(peer);
  auto accepted = adopt(g_socket_listener_accept(listener.get(), nullptr, nullptr, nullptr));
  ASSERT_TRUE(accepted);

  auto host = lan::acceptedConnection(std::move(accepted));
  bool ready = false;
  host->start([&](lan::State state, const std::string&) { ready = state == lan::State::ready; });
  ASSERT_TRUE(runUntil([&] { return ready; }));
  std::optional<std::string> readError;
  host->receive(65536, [&](std::string_view, bool ended, const std::optional<std::string>& error) {
    readError = error ? *error : ended ? std::string("ended") : std::string("data");
  });

  // Far more than both socket buffers hold: the peer's window closes.
  const std::string chunk(1 << 20, 'x');
  constexpr int chunks = 24;
  for (int i = 0; i < chunks; ++i) host->send(chunk);
  runFor(std::chrono::milliseconds(lan::userTimeoutMillis + 4000));
  EXPECT_FALSE(readError) << *readError;

  // The peer reads at last: everything arrives.
  GSocket* socket = g_socket_connection_get_socket(peer.get());
  g_socket_set_blocking(socket, FALSE);
  std::size_t got = 0;
  bool failed = false;
  runUntil([&] {
    char buffer[65536];
    GError* error = nullptr;
    const gssize n = g_socket_receive(socket, buffer, sizeof buffer, nullptr, &error);
    GErrorPtr owner(error);
    if (n > 0) got += static_cast<std::size_t>(n);
    if (n == 0 || (n < 0 && !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK))) failed = true;
    return failed || got == chunk.size() * chunks;
  }, std::chrono::seconds(30));
  EXPECT_FALSE(failed);
  EXPECT_EQ(got, chunk.size() * chunks);
  EXPECT_FALSE(readError);
}

}  // namespace
}  // namespace tembrix
