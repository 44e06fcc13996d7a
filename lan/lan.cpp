#include "lan/lan.h"

#include <algorithm>
#include <utility>

#include "common/language.h"

namespace tembrix {

using nlohmann::json;

namespace lan {

std::string displayName(const std::optional<std::string>& computerName, long processId) {
  std::string name = computerName && !computerName->empty() ? *computerName : std::string("Mac");
  long number = processId % 100;
  if (number < 0) number = -number;
  const std::string suffix = " #" + std::to_string(number);
  constexpr std::size_t maxServiceName = 63;
  if (name.size() + suffix.size() > maxServiceName) {
    std::size_t keep = maxServiceName - suffix.size();
    // Do not cut a UTF-8 sequence: back up to the start of a character.
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    name.resize(keep);
  }
  return name + suffix;
}

}  // namespace lan

LAN::LAN(std::shared_ptr<lan::Platform> platform) : platform_(std::move(platform)) {
  myName_ = lan::displayName(platform_->computerName(), platform_->processId());
}

LAN::~LAN() {
  alive_.end();
  emit = nullptr;
  leave();
}

void LAN::sendEvent(const json& event) {
  if (!emit) return;
  auto text = lan::compactJson(event, /*anyTopLevel=*/true);
  if (!text) return;  // a platform text that is not valid UTF-8
  // A copy: the callback may replace `emit` while it runs.
  auto callback = emit;
  callback(lan::Event{event.value("ev", std::string()), std::move(*text)});
}

void LAN::sendMessage(const std::string& data) {
  if (!emit) return;
  // The keys in the order the JSON writer puts them, as for every other event.
  auto callback = emit;
  static constexpr std::string_view head = "{\"data\":", tail = ",\"ev\":\"msg\"}";
  std::string text;
  text.reserve(head.size() + data.size() + tail.size());
  text.append(head).append(data).append(tail);
  callback(lan::Event{"msg", std::move(text)});
}

void LAN::sendError(const std::string& text) { sendEvent(json{{"ev", "error"}, {"text", text}}); }

void LAN::host() {
  leave();
  auto listener = platform_->makeListener(myName_, type);
  if (!listener) {
    sendError(L("Sunucu açılamadı", "Couldn\u2019t start the server"));
    return;
  }
  listener->start(
      [this, alive = alive_.watch()](lan::State state, const std::string& error) {
        if (!alive) return;
        if (state == lan::State::ready) {
          if (std::exchange(readvertised_, false)) return;
          sendEvent(json{{"ev", "hosting"}, {"name", myName_}});
        } else if (state == lan::State::failed) {
          sendError(error);
        }
      },
      [this, alive = alive_.watch()](std::shared_ptr<lan::Connection> incoming) {
        if (!alive) return;
        if (conn_) {
          // A link exists or is being set up: the newcomer is told and cut off.
          turnAway(std::move(incoming));
          return;
        }
        // Listed only while free.
        if (listener_) {
          withdrawn_ = true;
          listener_->setAdvertised(false);
        }
        attach(std::move(incoming), "host");
      });
  listener_ = std::move(listener);
}

void LAN::turnAway(std::shared_ptr<lan::Connection> incoming) {
  if (turnedAway_.size() >= turnedAwayMax) {
    incoming->cancel();
    return;
  }
  lan::Connection* raw = incoming.get();
  turnedAway_.push_back(std::move(incoming));
  raw->start([this, alive = alive_.watch(), raw](lan::State state, const std::string&) {
    if (!alive) return;
    auto found = std::find_if(turnedAway_.begin(), turnedAway_.end(),
                              [raw](const auto& connection) { return connection.get() == raw; });
    if (found == turnedAway_.end()) return;
    if (state == lan::State::ready) {
      // Written at once on a ready connection; closing then lets it go out.
      (*found)->send(std::string(busyFrame));
      (*found)->cancel();
    } else if (state == lan::State::failed || state == lan::State::cancelled) {
      turnedAway_.erase(found);
    }
  });
}

void LAN::browse() {
  if (browser_) {
    browser_->cancel();
    browser_.reset();
  }
  auto browser = platform_->makeBrowser(type);
  if (!browser) return;
  browser->start(
      [this, alive = alive_.watch()](const std::vector<lan::ServiceResult>& results) {
        if (!alive) return;
        results_ = results;
        json list = json::array();
        for (const auto& result : results_) {
          if (result.name != myName_) list.push_back(result.name);
        }
        sendEvent(json{{"ev", "peers"}, {"list", std::move(list)}});
      },
      [this, alive = alive_.watch()](lan::State state, const std::string& error) {
        if (!alive) return;
        if (state == lan::State::failed) sendError(error);
      });
  browser_ = std::move(browser);
}

void LAN::join(const std::string& name) {
  for (const auto& result : results_) {
    if (result.name == name) {
      auto connection = platform_->makeConnection(result);
      if (connection) attach(std::move(connection), "guest");
      return;
    }
  }
  sendError(L("Eş bulunamadı", "Peer not found"));
}

void LAN::send(const json& value) {
  if (!conn_) return;
  auto frame = lan::encodeFrame(value);
  if (!frame) return;
  conn_->send(std::move(*frame));
}

void LAN::leave() {
  if (conn_) {
    conn_->cancel();
    conn_.reset();
  }
  if (listener_) {
    listener_->cancel();
    listener_.reset();
  }
  if (browser_) {
    browser_->cancel();
    browser_.reset();
  }
  for (auto& connection : turnedAway_) connection->cancel();
  turnedAway_.clear();
  withdrawn_ = false;
  readvertised_ = false;
  resetLink();
}

void LAN::holdMessages(bool held) {
  if (held_ == held) return;
  held_ = held;
  if (!held_ && conn_ && ready_ && !reading_ && !pump_) pumpLater(link_);
}

void LAN::resetLink() {
  buffer_.clear();
  bodies_.clear();
  checked_ = false;
  message_.reset();
  ready_ = false;
  reading_ = false;
  streamEnded_ = false;
  pump_.reset();
}

void LAN::attach(std::shared_ptr<lan::Connection> connection, const std::string& role) {
  if (conn_) {
    // The replaced connection is closed and released; its late notices carry
    // an old number and are ignored, so they can never end the new link.
    conn_->cancel();
    conn_.reset();
  }
  conn_ = std::move(connection);
  const std::uint64_t link = ++link_;
  resetLink();
  conn_->start([this, alive = alive_.watch(), link, role](lan::State state, const std::string& error) {
    if (!alive || !current(link)) return;
    switch (state) {
      case lan::State::ready:
        ready_ = true;
        sendEvent(json{{"ev", "connected"}, {"role", role}});
        if (current(link) && !held_) receive(link);
        break;
      case lan::State::failed:
        sendError(error);
        if (current(link)) closed();
        break;
      case lan::State::cancelled:
        closed();
        break;
      case lan::State::other:
        break;
    }
  });
}

void LAN::closed() {
  if (!conn_) return;
  // State first, then the event: a page answering "closed" finds no link.
  auto released = std::move(conn_);
  conn_.reset();
  resetLink();
  if (listener_ && withdrawn_) {
    // Free again: listed again.
    withdrawn_ = false;
    readvertised_ = true;
    listener_->setAdvertised(true);
  }
  sendEvent(json{{"ev", "closed"}});
}

void LAN::receive(std::uint64_t link) {
  reading_ = true;
  conn_->receive(65536, [this, alive = alive_.watch(), link](std::string_view bytes, bool ended,
                                                             const std::optional<std::string>& error) {
    if (!alive) return;
    onRead(link, bytes, ended, error);
  });
}

void LAN::onRead(std::uint64_t link, std::string_view bytes, bool ended, const std::optional<std::string>& error) {
  if (!current(link)) return;  // a replaced or dropped connection's late read
  reading_ = false;
  buffer_.append(bytes);
  if (error || ended) streamEnded_ = true;
  // Frames that arrive at a steady pace are handed out in the pass they
  // arrive in; only a backlog waits for later passes.
  pump(link);
}

void LAN::pumpLater(std::uint64_t link) {
  pump_ = platform_->defer([this, alive = alive_.watch(), link] {
    if (!alive || !current(link)) return;
    pump(link);
  });
}

void LAN::pump(std::uint64_t link) {
  pump_.reset();
  const std::int64_t start = platform_->now();
  // Every step ends the pass once its time is used up; the next pass goes on
  // from the step after it.
  const auto spent = [&] { return platform_->now() - start >= passBudgetMicros; };
  while (!held_) {
    if (!message_ && !checked_) {
      const auto body = buffer_.next();
      if (buffer_.tooLarge()) {
        sendError(L("Eşten gelen ileti çok büyük, bağlantı kapatıldı",
                    "The peer sent a message that is too large; the link was closed"));
        if (!current(link)) return;
        conn_->cancel();
        closed();
        return;
      }
      if (!body) {
        bodies_.reserve(buffer_.partial());
        break;
      }
      // Not an object or array: dropped silently.
      checked_ = bodies_.check(*body);
    } else if (checked_) {
      message_ = bodies_.written();
      checked_ = false;
    } else {
      const std::string data = std::move(*message_);
      message_.reset();
      sendMessage(data);
      // The page may have left, or joined elsewhere, in answer.
      if (!current(link)) return;
    }
    if (spent()) {
      pumpLater(link);
      return;
    }
  }
  if (held_) return;  // holdMessages(false) goes on from here
  if (streamEnded_) {
    closed();
    return;
  }
  if (ready_ && !reading_) receive(link);
}

}  // namespace tembrix
