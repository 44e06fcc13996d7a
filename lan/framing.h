// LAN wire framing: a frame is the compact UTF-8 JSON text of one
// object or array followed by the byte 0x0A.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace simdjson::dom {
class parser;
}

namespace tembrix::lan {

// Nesting deeper than this is not sent and not accepted: the JSON writer
// recurses, so a deeper value could exhaust the stack of whoever writes it
// out again.
inline constexpr std::size_t maxJsonDepth = 512;

// The longest frame body (the bytes before its line feed) a peer may send;
// a longer one ends the link. It bounds what one frame can cost this side:
// the time to check and forward it within one pass of the main loop, and the
// memory to hold it.
inline constexpr std::size_t maxFrameBytes = std::size_t{1} << 20;

// The compact UTF-8 JSON text of `value` when it may travel: top level an
// object or an array (unless `anyTopLevel`), members texts (valid UTF-8),
// finite numbers, booleans, null, arrays and objects, nested at most
// maxJsonDepth deep. nullopt otherwise.
std::optional<std::string> compactJson(const nlohmann::json& value, bool anyTopLevel = false);

// The frame for `value` (compactJson plus 0x0A), or nullopt when it cannot be sent.
std::optional<std::string> encodeFrame(const nlohmann::json& value);

// Reads the frame bodies that come from a peer. A body is taken when it is a
// JSON text whose top level is an object or an array (valid UTF-8, nested at
// most maxJsonDepth deep); what comes out is the value written again as
// compactJson writes it (no blanks, non-ASCII characters as their UTF-8
// bytes, only quotes, backslashes and control characters escaped), so the
// page sees the same text whatever spacing or escapes the peer used.
//
// The value is checked on simdjson's flat tape rather than built as a tree of
// JSON objects: a hostile body of a million tiny values then costs a few
// milliseconds and a few bytes per value, not a large tree that is slow to
// build and free.
class BodyReader {
 public:
  BodyReader();
  ~BodyReader();
  BodyReader(const BodyReader&) = delete;
  BodyReader& operator=(const BodyReader&) = delete;

  // The compact text of the value of one frame body (without its 0x0A), or
  // nullopt for anything else: empty text, a bare scalar, invalid JSON or
  // UTF-8, nesting deeper than maxJsonDepth, a number out of range.
  std::optional<std::string> compact(std::string_view body);
  // The same in two steps, for callers that spread the work of a large body
  // over two passes of the main loop: whether the body is such a value, then
  // its compact text. written() is for the body of the last check() that
  // returned true, until the next check() or clear().
  bool check(std::string_view body);
  std::string written() const;
  // Lets go of the parser's memory, which otherwise stays sized for the
  // largest body read so far: fresh memory costs more to touch than the
  // parsing itself, so it is kept for the link and let go when it ends.
  void clear();
  // Makes the parser's buffers ready for a body of `length` bytes (at most
  // maxFrameBytes). A reader that sees a large body coming calls it while
  // the rest arrives, so that the cost of fresh memory falls in those passes
  // rather than in the one that checks the body.
  bool reserve(std::size_t length);

 private:
  std::unique_ptr<simdjson::dom::parser> parser_;
  std::size_t capacity_ = 0;  // the body length the parser's buffers are ready for
};

// The receive buffer: bytes received and not yet cut into frames. The
// search for a line feed never looks at the same bytes twice, so the cost per
// byte stays constant however frames are split over reads.
class FrameReader {
 public:
  void append(std::string_view bytes);
  // The body of the next complete frame, valid until the next append() or
  // clear(); nullopt when no complete frame is waiting, or when the frame at
  // the front is longer than maxFrameBytes (complete or not: see tooLarge).
  std::optional<std::string_view> next();
  // The frame at the front has passed maxFrameBytes; nothing more comes out
  // until clear().
  bool tooLarge() const { return tooLarge_; }
  // How much of the frame at the front has arrived, while it is incomplete.
  std::size_t partial() const { return scanned_; }
  void clear();

 private:
  std::string data_;
  std::size_t front_ = 0;    // where the frame at the front starts in data_
  std::size_t scanned_ = 0;  // bytes from front_ on known to hold no line feed
  bool tooLarge_ = false;
};

}  // namespace tembrix::lan
