// LAN over a real avahi-daemon and real TCP on loopback. Run inside
// scripts/lan-test-services.sh; skipped elsewhere.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/glib_ptr.h"
#include "lan/avahi_gio_platform.h"
#include "lan/lan.h"
#include "tests/support/main_loop.h"

namespace tembrix {
namespace {

using nlohmann::json;
using test::runFor;
using test::runUntil;

// One LAN under its own name, with the events it has sent so far.
struct Peer {
  // The name a peer goes by comes from both arguments: the tests look for "Alpha #1" when given
  // Alpha and 101, and for "Foxtrot #6" when given Foxtrot and 606. The pid is made up, so several
  // peers can live in one process under different names.
  Peer(const std::string& computer, long pid)
      : lan(std::make_shared<lan::AvahiGioPlatform>(lan::AvahiGioPlatform::Options{computer, pid})) {
    // The callback keeps a pointer to this Peer, so a Peer has to stay where it was built. It is
    // set in the constructor body, when `events` already exists. An event text that is not valid
    // JSON makes the parse throw.
    lan.emit = [this](const lan::Event& event) { events.push_back(json::parse(event.text)); };
  }
  // Compares whole events, so an additional or differing field means no match.
  bool heard(const json& event) const {
    for (const auto& e : events)
      if (e == event) return true;
    return false;
  }
  // Looks at the full history and stays true after the first match. To wait for a second event of
  // the same kind, clear `events` first or check `events.back()`.
  bool heardEv(const std::string& ev) const {
    for (const auto& e : events)
      if (e["ev"] == ev) return true;
    return false;
  }
  bool sees(const std::string& name) const {
    // Walks from the newest event back, because each "peers" event carries a complete list that
    // replaces the one before. With lists ["A"] and then [], sees("A") is false.
    for (auto e = events.rbegin(); e != events.rend(); ++e) {
      if ((*e)["ev"] != "peers") continue;
      for (const auto& n : (*e)["list"])
        if (n == name) return true;
      // The newest list has decided; going on to older ones would find names that have since gone.
      return false;
    }
    return false;
  }
  // `from` must not be greater than events.size(), or the range is invalid.
  std::vector<json> since(std::size_t from) const { return {events.begin() + static_cast<long>(from), events.end()}; }

  LAN lan;
  std::vector<json> events;
};

// Blocks until the program exits, so the main loop does not turn and no peer hears anything
// meanwhile. The exit status is not looked at; a program that could not be started gives an empty
// string.
std::string run(const std::vector<std::string>& argv) {
  // The pointers refer to the strings in `argv`, which outlive the call. The array has to end in a
  // null pointer, as g_spawn_sync is given no length.
  std::vector<const char*> args;
  for (const auto& a : argv) args.push_back(a.c_str());
  args.push_back(nullptr);
  gchar* out = nullptr;
  gint status = 0;
  g_spawn_sync(nullptr, const_cast<gchar**>(args.data()), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out,
               nullptr, &status, nullptr);
  // Frees the output after the returned string has been copied from it.
  GCharPtr owner(out);
  return out ? out : "";
}

class LanAvahiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running.
    if (!std::getenv("TEMBRIX_LAN_SERVICES")) GTEST_SKIP() << "needs scripts/lan-test-services.sh";
  }
};

// The IPv4 port that avahi-browse resolves the service `name` to, or 0.
int resolvedPort(const std::string& name) {
  // With --parsable each line is one record with fields split by semicolons, and names are
  // escaped, so `name` must be given in escaped form. Resolved records start with "="; counting
  // from 0, field 2 is the protocol, 3 the name, 7 the address and 8 the port.
  const std::string lines = run({"avahi-browse", "--terminate", "--parsable", "--resolve", "--no-db-lookup",
                                 "_tembrix._tcp"});
  std::size_t at = 0;
  while (at < lines.size()) {
    std::size_t end = lines.find('\n', at);
    // The last line may lack a newline; it then ends where the text ends.
    if (end == std::string::npos) end = lines.size();
    std::vector<std::string> fields;
    std::size_t from = at;
    // A semicolon at or past `end` belongs to a later line, and npos is larger than any `end`, so
    // both stop the loop.
    for (std::size_t semi; (semi = lines.find(';', from)) < end; from = semi + 1) {
      fields.push_back(lines.substr(from, semi - from));
    }
    // No semicolon follows the last field, so the loop above leaves it over.
    fields.push_back(lines.substr(from, end - from));
    if (fields.size() > 8 && fields[0] == "=" && fields[2] == "IPv4" && fields[3] == name) {
      return std::stoi(fields[8]);
    }
    at = end + 1;
  }
  return 0;
}

// Everything a plain TCP client gets from 127.0.0.1:port until the other end
// closes (the main loop runs meanwhile); nullopt when that takes too long.
std::optional<std::string> readAll(int port) {
  auto client = adopt(g_socket_client_new());
  // This blocks without the main loop turning, yet it can finish: the kernel completes a TCP
  // connection to a listening socket before the application accepts it.
  auto connection = adopt(g_socket_client_connect_to_host(client.get(), "127.0.0.1", static_cast<guint16>(port),
                                                          nullptr, nullptr));
  if (!connection) return std::nullopt;
  GSocket* socket = g_socket_connection_get_socket(connection.get());
  // The other end lives in this same thread. A blocking receive would stop the main loop, and the
  // answer being waited for would never be written.
  g_socket_set_blocking(socket, FALSE);
  std::string got;
  bool ended = false;
  runUntil([&] {
    char buffer[256];
    // Zero means the other end has closed. A negative result, which includes "nothing there yet",
    // changes nothing, and the next turn tries again until runUntil gives up.
    const gssize n = g_socket_receive(socket, buffer, sizeof buffer, nullptr, nullptr);
    if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
    if (n == 0) ended = true;
    return ended;
  });
  if (!ended) return std::nullopt;
  return got;
}

TEST_F(LanAvahiTest, TwoInstancesHostJoinExchangeBothWaysAndAThirdIsRefused) {
  Peer host("Alpha", 101), guest("Bravo", 202), third("Charlie", 303);
  host.lan.host();
  // Waiting for "error" too lets a failed start show at once in the comparison below, with its
  // text, instead of as a timeout.
  ASSERT_TRUE(runUntil([&] { return host.heardEv("hosting") || host.heardEv("error"); }));
  ASSERT_EQ(host.events.at(0), (json{{"ev", "hosting"}, {"name", "Alpha #1"}}));

  // avahi-browse sees the advertised service.
  const std::string browsed = run({"avahi-browse", "--terminate", "--parsable", "--no-db-lookup", "_tembrix._tcp"});
  // avahi writes special characters as a backslash and three decimal digits: \032 is the space and
  // \035 is "#", so "Alpha #1" appears as Alpha\032\0351.
  EXPECT_NE(browsed.find("Alpha\\032\\0351;_tembrix._tcp;local"), std::string::npos) << browsed;
  // Taken while the service is still listed; it is needed further down, when the host is linked
  // and can no longer be looked up.
  const int port = resolvedPort("Alpha\\032\\0351");
  ASSERT_NE(port, 0);
  third.lan.browse();
  ASSERT_TRUE(runUntil([&] { return third.sees("Alpha #1"); })) << json(third.events).dump();

  guest.lan.browse();
  ASSERT_TRUE(runUntil([&] { return guest.sees("Alpha #1"); })) << json(guest.events).dump();
  guest.lan.join("Alpha #1");
  guest.lan.send(json{{"early", true}});  // before "connected": still goes out, first
  ASSERT_TRUE(runUntil([&] { return host.heardEv("connected") && guest.heardEv("connected"); }));
  EXPECT_TRUE(host.heard({{"ev", "connected"}, {"role", "host"}}));
  EXPECT_TRUE(guest.heard({{"ev", "connected"}, {"role", "guest"}}));

  guest.lan.send(json{{"move", "e4"}, {"tr", "şğü"}});
  // The line break inside the text checks that it does not split the message in two on its way.
  host.lan.send(json::array({"e5", {{"text", "a\nb"}}}));
  ASSERT_TRUE(runUntil([&] { return host.heardEv("msg") && guest.heardEv("msg"); }));
  // The early message alone satisfies the wait above, so this one allows time for the second. The
  // four events are "hosting", "connected" and two "msg"; the result is ignored because the
  // comparison below shows what is lacking.
  runUntil([&] { return host.since(0).size() >= 4; }, std::chrono::seconds(2));
  EXPECT_EQ(host.since(2), (std::vector<json>{{{"ev", "msg"}, {"data", {{"early", true}}}},
                                             {{"ev", "msg"}, {"data", {{"move", "e4"}, {"tr", "şğü"}}}}}));
  EXPECT_TRUE(guest.heard({{"ev", "msg"}, {"data", json::array({"e5", {{"text", "a\nb"}}})}}));

  // While linked, the host is no longer listed; one who comes in anyway
  // (here on the port it had before) is told it is busy and closed, and the
  // host hears nothing of it.
  ASSERT_TRUE(runUntil([&] { return !third.sees("Alpha #1"); })) << json(third.events).dump();
  // The count before the intrusion; it must be the same after the loop has run a while longer,
  // which gives an unwanted event time to arrive.
  const std::size_t hostHeard = host.events.size();
  EXPECT_EQ(readAll(port), std::optional<std::string>("{\"t\":\"busy\"}\n"));
  runFor(std::chrono::milliseconds(200));
  EXPECT_EQ(host.events.size(), hostHeard);
  // The link still works.
  guest.lan.send(json::array({"still"}));
  ASSERT_TRUE(runUntil([&] { return host.heard({{"ev", "msg"}, {"data", {"still"}}}); }));

  // The guest leaves silently; the host hears "closed".
  const std::size_t guestHeard = guest.events.size();
  guest.lan.leave();
  ASSERT_TRUE(runUntil([&] { return host.events.back() == json{{"ev", "closed"}}; }));
  runFor(std::chrono::milliseconds(200));
  EXPECT_EQ(guest.events.size(), guestHeard);

  // The host is listed again and takes the next guest, without a second
  // "hosting".
  ASSERT_TRUE(runUntil([&] { return third.sees("Alpha #1"); })) << json(third.events).dump();
  // "closed" still being the last event shows that no new "hosting" followed it.
  EXPECT_EQ(host.events.back(), (json{{"ev", "closed"}}));
  third.lan.join("Alpha #1");
  ASSERT_TRUE(runUntil([&] { return third.events.back() == json{{"ev", "connected"}, {"role", "guest"}}; }));
  ASSERT_TRUE(runUntil([&] { return host.events.back() == json{{"ev", "connected"}, {"role", "host"}}; }));

  // When the host leaves, its guest hears "closed" and the service leaves
  // the list of whoever still browses.
  host.lan.leave();
  ASSERT_TRUE(runUntil([&] { return third.heard({{"ev", "closed"}}) && !third.sees("Alpha #1"); }))
      << json(third.events).dump();
}

TEST_F(LanAvahiTest, APlainTcpPeerPublishedWithAvahiCanBeJoined) {
  // The script's standard output is piped because its first line is the port it listens on.
  auto python = adopt(g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE, nullptr, "python3",
                                       (std::string(TEMBRIX_SOURCE_DIR) +
                                        "/tests/integration/lan/plain_peer.py")
                                           .c_str(),
                                       nullptr));
  ASSERT_TRUE(python);
  auto lines = adopt(g_data_input_stream_new(g_subprocess_get_stdout_pipe(python.get())));
  // Blocks until the script has printed its port, so the service is not published before that. The
  // text goes to avahi-publish-service as it is.
  GCharPtr port(g_data_input_stream_read_line(lines.get(), nullptr, nullptr, nullptr));
  ASSERT_TRUE(port);
  // The service stays published only as long as this process runs, which is why ending it below
  // withdraws the service.
  auto publisher = adopt(g_subprocess_new(static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_SILENCE),
                                          nullptr, "avahi-publish-service", "Plain Peer", "_tembrix._tcp",
                                          port.get(), nullptr));
  ASSERT_TRUE(publisher);

  Peer guest("Delta", 404);
  guest.lan.browse();
  ASSERT_TRUE(runUntil([&] { return guest.sees("Plain Peer"); })) << json(guest.events).dump();
  guest.lan.join("Plain Peer");
  ASSERT_TRUE(runUntil([&] { return guest.heardEv("connected"); }));
  guest.lan.send(json{{"ping", 1}});
  ASSERT_TRUE(runUntil([&] { return guest.heardEv("closed"); })) << json(guest.events).dump();
  // "peers" events come whenever the browser has news, so they are left out before the order of
  // the link's own events is compared.
  std::vector<json> fromLink;
  for (const auto& e : guest.events)
    if (e["ev"] != "peers") fromLink.push_back(e);
  EXPECT_EQ(fromLink, (std::vector<json>{{{"ev", "connected"}, {"role", "guest"}},
                                        {{"ev", "msg"}, {"data", {{"from", "python"}, {"tr", "çağ"}}}},
                                        {{"ev", "msg"}, {"data", {1, 2}}},
                                        {{"ev", "msg"}, {"data", {{"echo", {{"ping", 1}}}}}},
                                        {{"ev", "closed"}}}));
  g_subprocess_force_exit(publisher.get());
  g_subprocess_wait(publisher.get(), nullptr, nullptr);
  g_subprocess_wait(python.get(), nullptr, nullptr);
  // A service that goes away leaves the list.
  ASSERT_TRUE(runUntil([&] { return !guest.sees("Plain Peer") && guest.events.back()["ev"] == "peers"; }));
}

TEST_F(LanAvahiTest, BrowsingAgainWhereNobodyHostsSaysTheListIsEmpty) {
  Peer host("Foxtrot", 606), guest("Golf", 707);
  host.lan.host();
  ASSERT_TRUE(runUntil([&] { return host.heardEv("hosting"); }));
  guest.lan.browse();
  ASSERT_TRUE(runUntil([&] { return guest.sees("Foxtrot #6"); })) << json(guest.events).dump();
  guest.lan.leave();
  host.lan.leave();
  runFor(std::chrono::seconds(2));  // the withdrawn service leaves avahi's cache

  // Marks where the second browse begins, so that lists from the first one do not count.
  const std::size_t from = guest.events.size();
  guest.lan.browse();
  ASSERT_TRUE(runUntil([&] { return guest.events.size() > from; }));
  EXPECT_EQ(guest.since(from).front(), (json{{"ev", "peers"}, {"list", json::array()}}));
}

TEST_F(LanAvahiTest, ASecondPublisherOfTheSameNameHearsTheCollision) {
  // Equal computer and pid give both peers the same service name.
  Peer first("Echo", 505), second("Echo", 505);
  first.lan.host();
  ASSERT_TRUE(runUntil([&] { return first.heardEv("hosting"); }));
  second.lan.host();
  ASSERT_TRUE(runUntil([&] { return second.heardEv("error"); }));
  // Comparing the full list also shows that the second peer never reported "hosting".
  EXPECT_EQ(second.events, (std::vector<json>{{{"ev", "error"}, {"text", "Local name collision"}}}));
}

TEST_F(LanAvahiTest, ADaemonThatStopsGivesAnErrorAndIsUsedAgainWhenItComesBack) {
  // Checked before the daemon is stopped, since it cannot be started again below without this
  // path.
  const char* conf = std::getenv("TEMBRIX_AVAHI_CONF");
  ASSERT_TRUE(conf);
  Peer host("Foxtrot", 606), guest("Golf", 707);
  host.lan.host();
  guest.lan.browse();
  ASSERT_TRUE(runUntil([&] { return host.heardEv("hosting") && guest.sees("Foxtrot #6"); }));
  // The waits below search the history, so the old "hosting" and the old list would satisfy them
  // at once.
  host.events.clear();
  guest.events.clear();

  run({"avahi-daemon", "--kill"});
  ASSERT_TRUE(runUntil([&] { return host.heardEv("error") && guest.heardEv("error"); }));
  EXPECT_EQ(host.events.at(0)["ev"], "error");
  EXPECT_FALSE(host.events.at(0)["text"].get<std::string>().empty());
  // A new operation while the daemon is away says so, and does not crash.
  Peer late("Hotel", 808);
  late.lan.browse();
  ASSERT_TRUE(runUntil([&] { return late.heardEv("error"); }));
  EXPECT_EQ(late.events.at(0), (json{{"ev", "error"}, {"text", "Daemon not running"}}));

  // With --daemonize the started process returns once the daemon is in the background; otherwise
  // `run` would block here.
  run({"avahi-daemon", "--daemonize", "--no-drop-root", "--no-chroot", "--no-rlimits", "-f", conf});
  // The clients are made anew: the service is advertised again and found.
  ASSERT_TRUE(runUntil([&] { return host.heardEv("hosting"); }, std::chrono::seconds(30))) << json(host.events).dump();
  // Neither peer calls browse() again, not even `late`, whose only call was made while the daemon
  // was away.
  ASSERT_TRUE(runUntil([&] { return guest.sees("Foxtrot #6") && late.sees("Foxtrot #6"); }))
      << json(guest.events).dump() << json(late.events).dump();
  // Joining shows that the new advertisement leads to a host that still accepts guests, not just
  // to a name in a list.
  guest.lan.join("Foxtrot #6");
  ASSERT_TRUE(runUntil([&] { return host.heard({{"ev", "connected"}, {"role", "host"}}); }));
}

}  // namespace
}  // namespace tembrix
