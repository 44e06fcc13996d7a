#include "lan/framing.h"

#include <malloc.h>
#include <simdjson.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// JSON allows integers of any length, the reader only those that fit in 64
// bits. Gives the text with every integer of 19 digits or more written with
// a fraction (".0" appended), which the reader takes as a double, or nullopt
// when there is none. The page's own JSON.parse reads every number as a
// double anyway, so this changes nothing it can see.
std::optional<std::string> widenLongIntegers(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  bool changed = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      // Copy the string whole: digits inside it are not numbers.
      std::size_t end = i + 1;
      while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
      end = std::min(end + 1, text.size());
      out.append(text.substr(i, end - i));
      i = end;
    } else if (c == '-' || isDigit(c)) {
      std::size_t end = i + (c == '-' ? 1 : 0);
      const std::size_t digitsFrom = end;
      while (end < text.size() && isDigit(text[end])) ++end;
      const std::size_t digits = end - digitsFrom;
      bool fraction = false;
      if (end < text.size() && text[end] == '.') {
        fraction = true;
        for (++end; end < text.size() && isDigit(text[end]);) ++end;
      }
      if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        fraction = true;
        ++end;
        if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
        while (end < text.size() && isDigit(text[end])) ++end;
      }
      out.append(text.substr(i, end - i));
      if (!fraction && digits >= 19) {
        out += ".0";
        changed = true;
      }
      i = end;
    } else {
      out += c;
      ++i;
    }
  }
  if (!changed) return std::nullopt;
  return out;
}


// Asks the kernel to back a large heap block with huge pages and to fill
// them in at once: touching fresh memory a small page at a time costs many
// times what the parser does with it (Linux 5.14 and later; elsewhere the
// pages come in as they are touched, as before).
void prefault(void* block) {
#ifdef MADV_POPULATE_WRITE
  constexpr std::size_t hugePage = std::size_t{2} << 20;
  const std::size_t size = block ? malloc_usable_size(block) : 0;
  if (size < hugePage) return;
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + page - 1) / page * page;
  const std::uintptr_t end = (start + size) / page * page;
  if (end <= first) return;
  madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
  madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
  (void)block;
#endif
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

namespace {

// The parser's word for a number it could not read: an integer of more than
// 64 bits among them.
bool longInteger(simdjson::error_code error) {
#ifdef TEMBRIX_SIMDJSON_BIGINT_ERROR
  if (error == simdjson::BIGINT_ERROR) return true;
#endif
  return error == simdjson::NUMBER_ERROR;
}

}  // namespace

BodyReader::BodyReader() = default;
BodyReader::~BodyReader() = default;

bool BodyReader::check(std::string_view body) {
  // Only an object or an array may stand at the top level; this also turns
  // away empty and blank frames before the parser sees them.
  std::size_t first = 0;
  while (first < body.size() && (body[first] == ' ' || body[first] == '\t' || body[first] == '\r')) ++first;
  if (first == body.size() || (body[first] != '{' && body[first] != '[')) return false;

  if (!reserve(body.size())) return false;
  // The parser copies the body into a padded buffer of its own.
  auto root = parser_->parse(body.data(), body.size(), true);
  if (longInteger(root.error())) {
    if (auto widened = widenLongIntegers(body)) root = parser_->parse(widened->data(), widened->size(), true);
  }
  return !root.error();
}

std::string BodyReader::written() const { return simdjson::minify(parser_->doc.root()); }

std::optional<std::string> BodyReader::compact(std::string_view body) {
  if (!check(body)) return std::nullopt;
  return written();
}

bool BodyReader::reserve(std::size_t length) {
  if (!parser_) {
    // Up to room for a body with its long integers widened.
    parser_ = std::make_unique<simdjson::dom::parser>(2 * maxFrameBytes);
    capacity_ = 0;
  }
  if (length <= capacity_) return true;
  // Grown by doubling (up to the frame bound), so that bodies of rising
  // sizes do not each bring fresh buffers.
  const std::size_t capacity = std::max(length, std::min(std::max(2 * capacity_, std::size_t{4096}), maxFrameBytes));
  if (parser_->allocate(capacity, maxJsonDepth) != simdjson::SUCCESS ||
      parser_->doc.allocate(capacity) != simdjson::SUCCESS) {
    parser_.reset();
    capacity_ = 0;
    return false;
  }
  capacity_ = capacity;
  for (void* buffer : {static_cast<void*>(parser_->doc.tape.get()), static_cast<void*>(parser_->doc.string_buf.get()),
                       static_cast<void*>(parser_->implementation->structural_indexes.get())}) {
    prefault(buffer);
  }
  return true;
}

void BodyReader::clear() {
  parser_.reset();
  capacity_ = 0;
}

void FrameReader::append(std::string_view bytes) {
  if (front_ > 0 && front_ * 2 >= data_.size()) {
    // Drop the frames already handed out; amortised, every byte moves at
    // most once.
    data_.erase(0, front_);
    front_ = 0;
  }
  data_.append(bytes);
}

std::optional<std::string_view> FrameReader::next() {
  if (tooLarge_) return std::nullopt;
  const std::size_t from = front_ + scanned_;
  const void* lf = std::memchr(data_.data() + from, '\n', data_.size() - from);
  if (!lf) {
    scanned_ = data_.size() - front_;
    if (scanned_ > maxFrameBytes) tooLarge_ = true;
    return std::nullopt;
  }
  const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(lf) - data_.data()) - front_;
  if (length > maxFrameBytes) {
    tooLarge_ = true;
    return std::nullopt;
  }
  std::string_view body(data_.data() + front_, length);
  front_ += length + 1;
  scanned_ = 0;
  return body;
}

void FrameReader::clear() {
  std::string().swap(data_);
  front_ = 0;
  scanned_ = 0;
  tooLarge_ = false;
}

}  // namespace tembrix::lan
