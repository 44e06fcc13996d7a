// Standard base64 (RFC 4648 alphabet, padded, no line breaks) of any bytes,
// the form in which text of any content travels into page snippets.
#pragma once

#include <glib.h>

#include <string>
#include <string_view>

namespace tembrix {

// Appends the encoding of `bytes` to `out`, written in place: a LAN message
// can be a megabyte, and each extra copy of it is fresh memory to touch.
inline void base64Append(std::string& out, std::string_view bytes) {
  const std::size_t from = out.size();
  // g_base64_encode_step's own bound: at most 4 bytes per 3 in, plus what a
  // line-break-free state can hold back, plus the closing group.
  out.resize(from + (bytes.size() / 3 + 1) * 4 + 4);
  gint state = 0, save = 0;
  auto* at = reinterpret_cast<gchar*>(out.data() + from);
  gsize written = g_base64_encode_step(reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), FALSE, at,
                                       &state, &save);
  written += g_base64_encode_close(FALSE, at + written, &state, &save);
  out.resize(from + written);
}

inline std::string base64Encode(std::string_view bytes) {
  std::string out;
  base64Append(out, bytes);
  return out;
}

}  // namespace tembrix
