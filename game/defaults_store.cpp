/*
 * Keeps the settings as a map of strings and booleans in memory, loaded from a JSON file once, at
 * construction. Lookups use the map alone; a change updates the map and then hands the whole store
 * as one document to a BackgroundWriter, so the caller does not wait for the disk. How loading
 * ended decides what happens later: a file that cannot be read stops all saving for the run, while
 * one that does not parse is moved aside and saving goes on.
 */
#include "game/defaults_store.h"

#include <glib.h>

#include <nlohmann/json.hpp>

#include "common/language.h"
#include "common/glib_ptr.h"
#include "game/background_writer.h"

namespace tembrix {
namespace {

using nlohmann::json;

// Text that is not valid UTF-8 (or holds NUL bytes) cannot be a JSON string;
// it is kept as base64 so that every value comes back byte for byte.
constexpr const char* kBytesMember = "base64";

// dump() in save() throws on a string that is not valid UTF-8, so such a value becomes an object
// with one member: the single byte FF is stored as {"base64": "/w=="}.
json encodeString(const std::string& value) {
  if (g_utf8_validate_len(value.data(), value.size(), nullptr)) return value;
  GCharPtr encoded(g_base64_encode(reinterpret_cast<const guchar*>(value.data()), value.size()));
  return json{{kBytesMember, encoded.get()}};
}

// Undoes encodeString. Numbers, null, arrays and objects of another shape give nothing, and load()
// then skips their key.
std::optional<std::string> decodeString(const json& stored) {
  if (stored.is_string()) return stored.get<std::string>();
  if (stored.is_object() && stored.size() == 1 && stored.contains(kBytesMember) &&
      stored[kBytesMember].is_string()) {
    gsize length = 0;
    GCharPtr bytes(reinterpret_cast<gchar*>(
        g_base64_decode(stored[kBytesMember].get_ref<const std::string&>().c_str(), &length)));
    // The length is passed because the decoded bytes may hold NULs.
    return std::string(bytes.get(), length);
  }
  return std::nullopt;
}

std::string currentStamp() {
  GDateTime* now = g_date_time_new_now_local();
  GCharPtr text(g_date_time_format(now, "%Y%m%d-%H%M%S"));
  g_date_time_unref(now);
  return text.get();
}

}  // namespace

// writer_ is built from file_, so the class must declare file_ first.
DefaultsStore::DefaultsStore(std::filesystem::path file)
    : file_(std::move(file)), writer_(std::make_unique<BackgroundWriter>(file_)) {
  load();
}

// Destroying writer_ gives content that still waits a last try and joins the writer's thread, so
// this can wait for the disk.
DefaultsStore::~DefaultsStore() = default;

std::filesystem::path DefaultsStore::defaultLocation() {
  return std::filesystem::path(g_get_user_config_dir()) / "tembrix" / "defaults.json";
}

void DefaultsStore::load() {
  gchar* raw = nullptr;
  gsize length = 0;
  GError* rawError = nullptr;
  if (!g_file_get_contents(file_.c_str(), &raw, &length, &rawError)) {
    GErrorPtr error(rawError);
    if (g_error_matches(error.get(), G_FILE_ERROR, G_FILE_ERROR_NOENT)) return;  // a first start
    // The settings are there but out of reach (after a start as another user,
    // say): they are not lost, so they are neither moved nor written over.
    unreadable_ = true;
    loadError_ = error->message;
    g_warning("%s", L("Ayarlar okunamadı (" + loadError_ + "); Tembrix bu oturumda varsayılan ayarlarla "
                      "çalışıyor ve dosyaya dokunmuyor.",
                      "Settings cannot be read (" + loadError_ + "); Tembrix runs on default settings "
                      "for this session and leaves the file as it is.")
                        .c_str());
    return;
  }
  GCharPtr owned(raw);
  try {
    json parsed = json::parse(std::string_view(raw, length));
    if (!parsed.is_object()) throw std::runtime_error("the store is not a JSON object");
    for (const auto& [key, stored] : parsed.items()) {
      if (stored.is_boolean()) {
        values_.emplace(key, stored.get<bool>());
      } else if (auto text = decodeString(stored)) {
        values_.emplace(key, std::move(*text));
      }
    }
  } catch (const std::exception& e) {
    // Drops whatever was read before the exception, so that no half-loaded map is left.
    values_.clear();
    loadError_ = e.what();
    setAsideUnparsable();
  }
}

void DefaultsStore::setAsideUnparsable() {
  // Keep the broken store for the user to look at, out of the way.
  std::filesystem::path aside = file_;
  aside += ".unreadable-" + currentStamp();
  // Stores set aside within the same second share a stamp, and a rename would replace the earlier
  // one; a taken name therefore gets "-2", then "-3" and so on.
  for (int n = 2; std::filesystem::exists(aside); ++n) {
    aside = file_;
    aside += ".unreadable-" + currentStamp() + "-" + std::to_string(n);
  }
  std::error_code renameError;
  std::filesystem::rename(file_, aside, renameError);
  if (!renameError) setAside_ = aside;
  g_warning("settings in %s do not parse (%s); %s", file_.c_str(), loadError_.c_str(),
            renameError ? "starting without them" : ("kept as " + aside.string()).c_str());
}

void DefaultsStore::save() {
  // The map has already changed by now, so the new value holds for this session without reaching
  // the file.
  if (unreadable_) return;
  json document = json::object();
  for (const auto& [key, value] : values_) {
    if (const auto* text = std::get_if<std::string>(&value)) {
      document[key] = encodeString(*text);
    } else {
      document[key] = std::get<bool>(value);
    }
  }
  // The writer may skip content when newer content arrives, so each document must hold every
  // setting and not just the changed one.
  writer_->write(document.dump(2) + "\n");
}

// An unreadable store hands nothing to the writer, whose flush() then reports success; the flag
// turns that into false.
bool DefaultsStore::flush() { return writer_->flush() && !unreadable_; }

bool DefaultsStore::finalFlush() {
  // Settings that could not be read were never written; the log said so at start.
  if (unreadable_) return false;
  return writer_->finalFlush();
}

std::string DefaultsStore::lastError() const {
  std::string error = writer_->lastError();
  // A failed write is reported ahead of a failed load.
  return error.empty() ? loadError_ : error;
}

std::optional<std::string> DefaultsStore::stringForKey(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  if (const auto* text = std::get_if<std::string>(&it->second)) return *text;
  // A key that holds a boolean reads as absent here; nothing is converted.
  return std::nullopt;
}

bool DefaultsStore::boolForKey(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return false;
  const auto* flag = std::get_if<bool>(&it->second);
  // A missing key, a stored false and any text, even "true", all read as false.
  return flag && *flag;
}

void DefaultsStore::setString(std::string_view key, std::string value) {
  values_.insert_or_assign(std::string(key), std::move(value));
  save();
}

void DefaultsStore::setBool(std::string_view key, bool value) {
  values_.insert_or_assign(std::string(key), value);
  save();
}

void DefaultsStore::remove(std::string_view key) {
  auto it = values_.find(key);
  // An unknown key changes nothing, so no write is asked for.
  if (it == values_.end()) return;
  values_.erase(it);
  save();
}

}  // namespace tembrix
