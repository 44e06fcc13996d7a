// Standard base64 (RFC 4648 alphabet, padded, no line breaks) of any bytes,
// the form in which text of any content travels into page snippets.
#pragma once

#include <glib.h>

#include <string>
#include <string_view>

#include "common/glib_ptr.h"

namespace tembrix {

inline std::string base64Encode(std::string_view bytes) {
  GCharPtr text(g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()));
  return std::string(text.get());
}

}  // namespace tembrix
