#include "lan/framing.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace tembrix::lan {

namespace {

using nlohmann::json;

// Walks the value without recursion: finite numbers, no binary or discarded
// values, depth within the limit. Text validity is left to the writer.
bool travels(const json& value) {
  std::vector<std::pair<const json*, std::size_t>> stack{{&value, 1}};
  while (!stack.empty()) {
    auto [v, depth] = stack.back();
    stack.pop_back();
    switch (v->type()) {
      case json::value_t::object:
      case json::value_t::array:
        if (depth > maxJsonDepth) return false;
        for (const auto& member : *v) stack.emplace_back(&member, depth + 1);
        break;
      case json::value_t::number_float:
        if (!std::isfinite(v->get<double>())) return false;
        break;
      case json::value_t::binary:
      case json::value_t::discarded:
        return false;
      default:
        break;
    }
  }
  return true;
}

// Nesting depth of a JSON text, counting brackets outside strings; stops
// counting once the limit is passed.
bool nestingWithinLimit(std::string_view text) {
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxJsonDepth) return false;
    } else if (c == ']' || c == '}') {
      if (depth > 0) --depth;
    }
  }
  return true;
}

}  // namespace

std::optional<std::string> compactJson(const json& value, bool anyTopLevel) {
  if (!anyTopLevel && !value.is_object() && !value.is_array()) return std::nullopt;
  if (!travels(value)) return std::nullopt;
  try {
    return value.dump(-1, ' ', false, json::error_handler_t::strict);
  } catch (const json::exception&) {
    return std::nullopt;  // a text that is not valid UTF-8
  }
}

std::optional<std::string> encodeFrame(const json& value) {
  auto text = compactJson(value);
  if (!text) return std::nullopt;
  text->push_back('\n');
  return text;
}

std::optional<json> parseFrameBody(std::string_view body) {
  // Only an object or an array may stand at the top level; this also turns
  // away empty and blank frames before the parser sees them.
  std::size_t first = 0;
  while (first < body.size() && (body[first] == ' ' || body[first] == '\t' || body[first] == '\r')) ++first;
  if (first == body.size() || (body[first] != '{' && body[first] != '[')) return std::nullopt;
  if (!nestingWithinLimit(body)) return std::nullopt;
  try {
    json value = json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false,
                             /*ignore_comments=*/false);
    if (value.is_discarded() || (!value.is_object() && !value.is_array())) return std::nullopt;
    return value;
  } catch (const json::exception&) {
    return std::nullopt;
  }
}

void FrameReader::dropHandedOut() {
  if (handedOut_) {
    partial_.clear();
    handedOut_ = false;
  }
}

void FrameReader::append(std::string_view bytes) {
  dropHandedOut();
  if (!input_.empty()) partial_.append(input_);  // only if the caller skipped next()
  input_ = bytes;
}

std::optional<std::string_view> FrameReader::next() {
  dropHandedOut();
  if (input_.empty()) return std::nullopt;
  const void* lf = std::memchr(input_.data(), '\n', input_.size());
  if (!lf) {
    partial_.append(input_);
    input_ = {};
    return std::nullopt;
  }
  const std::size_t end = static_cast<const char*>(lf) - input_.data();
  std::string_view body = input_.substr(0, end);
  input_.remove_prefix(end + 1);
  if (partial_.empty()) return body;
  // The end of a frame that began in an earlier read.
  partial_.append(body);
  handedOut_ = true;
  return std::string_view(partial_);
}

void FrameReader::clear() {
  partial_.clear();
  partial_.shrink_to_fit();
  input_ = {};
  handedOut_ = false;
}

}  // namespace tembrix::lan
