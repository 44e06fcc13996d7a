// LAN wire framing: a frame is the compact UTF-8 JSON text of one
// object or array followed by the byte 0x0A.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tembrix::lan {

// Nesting deeper than this is not sent and not accepted: the JSON writer
// recurses, so a deeper value could exhaust the stack of whoever writes it
// out again (the page bridge does, for every "msg").
inline constexpr std::size_t maxJsonDepth = 512;

// A receive buffer holding more than this many bytes after its last complete
// frame (a peer sending without line feeds) ends the link.
inline constexpr std::size_t maxPendingBytes = std::size_t{16} * 1024 * 1024;

// The compact UTF-8 JSON text of `value` when it may travel: top level an
// object or an array (unless `anyTopLevel`), members texts (valid UTF-8),
// finite numbers, booleans, null, arrays and objects, nested at most
// maxJsonDepth deep. nullopt otherwise.
std::optional<std::string> compactJson(const nlohmann::json& value, bool anyTopLevel = false);

// The frame for `value` (compactJson plus 0x0A), or nullopt when it cannot be sent.
std::optional<std::string> encodeFrame(const nlohmann::json& value);

// The value of one frame body (without its 0x0A) when it is a JSON text whose
// top level is an object or an array; nullopt for anything else (empty text,
// a bare scalar, invalid JSON or UTF-8, nesting deeper than maxJsonDepth).
std::optional<nlohmann::json> parseFrameBody(std::string_view body);

// The receive buffer: bytes received and not yet cut into frames. Its front
// is always the start of a frame. Consumed frames are dropped lazily (at the
// next append), and the search for a line feed never looks at the same bytes
// twice, so the cost per byte stays constant however frames are split.
class FrameReader {
 public:
  void append(std::string_view bytes);
  // The body of the next complete frame, valid until the next call of any
  // member; nullopt when no complete frame is left.
  std::optional<std::string_view> next();
  // Bytes waiting that do not yet form a complete frame (after next() has
  // returned nullopt, this is the partial frame at the front).
  std::size_t pending() const { return data_.size() - start_; }
  void clear();

 private:
  std::string data_;
  std::size_t start_ = 0;    // front of the first frame not yet handed out
  std::size_t scanned_ = 0;  // no 0x0A in [start_, scanned_)
};

}  // namespace tembrix::lan
