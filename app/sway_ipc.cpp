// sway's IPC framing: the magic "i3-ipc", the payload's length and the
// message type as 32-bit numbers in the machine's byte order, the payload.
#include "app/sway_ipc.h"

#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>

#include <cstring>

#include "common/glib_ptr.h"

namespace tembrix {

namespace {

constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::size_t kHeader = sizeof kMagic + 2 * sizeof(std::uint32_t);
// A workspace list is a few kilobytes; anything far larger is not one.
constexpr std::uint32_t kMaxReply = 1u << 20;

}  // namespace

std::optional<std::string> swayRequest(const std::string& socketPath, std::uint32_t type) {
  GObjectPtr<GSocketClient> client = adopt(g_socket_client_new());
  // The compositor answers at once; one that hangs must not hang the app.
  g_socket_client_set_timeout(client.get(), 1);
  GObjectPtr<GSocketAddress> address = adopt(g_unix_socket_address_new(socketPath.c_str()));
  GObjectPtr<GSocketConnection> connection =
      adopt(g_socket_client_connect(client.get(), G_SOCKET_CONNECTABLE(address.get()), nullptr, nullptr));
  if (!connection) return std::nullopt;

  char header[kHeader];
  const std::uint32_t empty = 0;
  std::memcpy(header, kMagic, sizeof kMagic);
  std::memcpy(header + sizeof kMagic, &empty, sizeof empty);
  std::memcpy(header + sizeof kMagic + sizeof empty, &type, sizeof type);
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection.get()));
  if (!g_output_stream_write_all(out, header, sizeof header, nullptr, nullptr, nullptr)) return std::nullopt;

  GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection.get()));
  gsize got = 0;
  if (!g_input_stream_read_all(in, header, sizeof header, &got, nullptr, nullptr) || got != sizeof header ||
      std::memcmp(header, kMagic, sizeof kMagic) != 0) {
    return std::nullopt;
  }
  std::uint32_t length = 0, replyType = 0;
  std::memcpy(&length, header + sizeof kMagic, sizeof length);
  std::memcpy(&replyType, header + sizeof kMagic + sizeof length, sizeof replyType);
  if (replyType != type || length > kMaxReply) return std::nullopt;
  std::string payload(length, '\0');
  if (!g_input_stream_read_all(in, payload.data(), length, &got, nullptr, nullptr) || got != length) {
    return std::nullopt;
  }
  return payload;
}

}  // namespace tembrix
