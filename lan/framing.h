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

// The receive buffer: bytes received and not yet cut into frames. Frames
// that lie whole inside one read are cut straight out of that read; only a
// frame split over reads is gathered in a buffer of its own. The search for
// a line feed never looks at the same bytes twice, so the cost per byte stays
// constant however frames are split.
class FrameReader {
 public:
  // Takes the bytes of one read. They must stay valid until next() has
  // returned nullopt or clear() was called (the read loop cuts all frames of
  // a read within the read's completion).
  void append(std::string_view bytes);
  // The body of the next complete frame, valid until the next call of any
  // member; nullopt when no complete frame is left (the rest of the read is
  // then kept as the partial frame).
  std::optional<std::string_view> next();
  // Bytes waiting that do not yet form a complete frame, once next() has
  // returned nullopt.
  std::size_t pending() const { return (handedOut_ ? 0 : partial_.size()) + input_.size(); }
  void clear();

 private:
  void dropHandedOut();

  std::string partial_;      // the front of a frame split over reads (no 0x0A in it)
  std::string_view input_;   // the rest of the current read, not yet cut
  bool handedOut_ = false;   // partial_ holds the body handed out last
};

}  // namespace tembrix::lan
