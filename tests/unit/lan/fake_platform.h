// In-memory stand-ins for the LAN platform: each records what LAN asked of
// it, and the test fires its handlers by hand.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lan/platform.h"

namespace tembrix::lan::test {

struct FakeConnection : Connection {
  ServiceResult target;  // empty for an incoming connection
  StateHandler state;
  ReadHandler read;
  std::size_t readMaximum = 0;
  std::vector<std::string> sent;
  bool started = false;
  bool cancelled = false;

  void start(StateHandler handler) override {
    started = true;
    state = std::move(handler);
  }
  void receive(std::size_t maximum, ReadHandler handler) override {
    readMaximum = maximum;
    read = std::move(handler);
  }
  void send(std::string bytes) override { sent.push_back(std::move(bytes)); }
  void cancel() override { cancelled = true; }

  void fire(State s, const std::string& error = {}) {
    auto handler = state;
    handler(s, error);
  }
  // Completes the pending read; false when none was armed.
  bool deliver(std::string_view bytes, bool ended = false, std::optional<std::string> error = std::nullopt) {
    if (!read) return false;
    auto handler = std::move(read);
    read = nullptr;
    handler(bytes, ended, error);
    return true;
  }
};

struct FakeListener : Listener {
  std::string name;
  std::string type;
  StateHandler state;
  ConnectionHandler incoming;
  std::vector<bool> advertised;  // every setAdvertised, in order
  bool cancelled = false;
  bool* alive = nullptr;

  ~FakeListener() override {
    if (alive) *alive = false;
  }
  void start(StateHandler s, ConnectionHandler i) override {
    state = std::move(s);
    incoming = std::move(i);
  }
  void setAdvertised(bool a) override { advertised.push_back(a); }
  void cancel() override { cancelled = true; }
  std::shared_ptr<FakeConnection> connect() {
    auto connection = std::make_shared<FakeConnection>();
    auto handler = incoming;
    handler(connection);
    return connection;
  }
};

struct FakeBrowser : Browser {
  ResultsHandler results;
  StateHandler state;
  bool cancelled = false;
  bool* alive = nullptr;

  ~FakeBrowser() override {
    if (alive) *alive = false;
  }
  void start(ResultsHandler r, StateHandler s) override {
    results = std::move(r);
    state = std::move(s);
  }
  void cancel() override { cancelled = true; }
  void report(const std::vector<std::string>& names) {
    std::vector<ServiceResult> list;
    for (const auto& name : names) list.push_back({name, "_tembrix._tcp", "local"});
    auto handler = results;
    handler(list);
  }
};

// Work deferred to a later pass; the handle cancels it.
struct FakeDeferred : Deferred {
  std::shared_ptr<bool> cancelled = std::make_shared<bool>(false);
  ~FakeDeferred() override { *cancelled = true; }
};

struct FakePlatform : Platform {
  std::optional<std::string> name = "Studio";
  long pid = 307;
  bool listenerFails = false;

  FakeListener* listener = nullptr;  // the last one made, while it exists
  bool listenerAlive = false;
  int listenersMade = 0;
  FakeBrowser* browser = nullptr;
  bool browserAlive = false;
  std::vector<std::shared_ptr<FakeConnection>> connections;  // every one made

  std::unique_ptr<Listener> makeListener(const std::string& n, std::string_view t) override {
    if (listenerFails) return nullptr;
    auto made = std::make_unique<FakeListener>();
    made->name = n;
    made->type = std::string(t);
    if (listener && listenerAlive) listener->alive = nullptr;
    listener = made.get();
    listenerAlive = true;
    made->alive = &listenerAlive;
    ++listenersMade;
    return made;
  }
  std::unique_ptr<Browser> makeBrowser(std::string_view) override {
    auto made = std::make_unique<FakeBrowser>();
    if (browser && browserAlive) browser->alive = nullptr;
    browser = made.get();
    browserAlive = true;
    made->alive = &browserAlive;
    return made;
  }
  std::shared_ptr<Connection> makeConnection(const ServiceResult& service) override {
    auto made = std::make_shared<FakeConnection>();
    made->target = service;
    connections.push_back(made);
    return made;
  }
  std::optional<std::string> computerName() override { return name; }
  long processId() override { return pid; }

  // The clock stands still unless a test moves it, or sets how far each
  // reading of it moves it on.
  std::int64_t clock = 0;
  std::int64_t step = 0;
  std::int64_t now() override {
    const std::int64_t reading = clock;
    clock += step;
    return reading;
  }

  std::vector<std::pair<std::shared_ptr<bool>, std::function<void()>>> deferred;
  std::unique_ptr<Deferred> defer(std::function<void()> work) override {
    auto handle = std::make_unique<FakeDeferred>();
    deferred.emplace_back(handle->cancelled, std::move(work));
    return handle;
  }
  // One pass of the main loop: runs the work deferred before it began (not
  // what that work defers in turn); returns how much ran.
  int runDeferred() {
    auto due = std::move(deferred);
    deferred.clear();
    int ran = 0;
    for (auto& [cancelled, work] : due) {
      if (*cancelled) continue;
      *cancelled = true;
      ++ran;
      work();
    }
    return ran;
  }
};

}  // namespace tembrix::lan::test
