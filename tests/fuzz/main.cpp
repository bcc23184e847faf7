// lunaveo-fuzz: throws valid, re-encoded, replayed, tampered and malformed traffic at the game
// server and the report server over HTTP on 127.0.0.1 for a given time, then checks that the
// server neither crashed nor hung, stops cleanly, and that every player's balance equals the
// sum of their ledger.
//
//   build/release/tests/fuzz/lunaveo-fuzz --server build/release/tools/lunaveo-server/lunaveo-server
//       --seconds 600 --seed 1 [--connections 16]
//
// The server runs as a child process over a fresh data folder, removed at the end. The same
// seed sends the same choices (the server's answers, and so what follows them, still vary
// with timing). Exit status 0 when every check holds, 1 otherwise.
#include <CLI/CLI.hpp>
#include <sqlite3.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "client/net/wire/deployment_settings.h"
#include "client/net/wire/request_signer.h"
#include "client/net/wire/url_codec.h"
#include "tests/support/server_process.h"
#include "tools/support/loopback_connection.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
using Rng = std::mt19937_64;

// Loads a running server from many threads and judges it afterwards. Each Worker draws from its
// own seeded generator, signs or mangles a request, sends it over connections of its own and
// records the outcome in one Tally shared by all workers. Meanwhile main probes the server's
// health about once a second. The order at the end matters: the workers are stopped and joined
// before the Tally is printed, the last probe comes before the server is stopped, and the database
// is opened only after that, so that the balances compared are settled.
constexpr const char* kBundle = "com.lunaveo.game";

using Connection = tools_support::LoopbackConnection;

// ---------------------------------------------------------------------------------------------
// What the run saw.

struct Tally {
  // Guards the maps, hangSamples, slowestMillis and slowest, which the worker threads write at
  // once; the atomic counters do without it. main prints all of them without the lock, which holds
  // only because it joins the workers first.
  std::mutex mutex;
  std::map<std::string, std::uint64_t> byKind;    // what was sent
  std::map<int, std::uint64_t> byStatus;          // HTTP status of the answers
  std::map<int, std::uint64_t> byCode;            // envelope codes of game answers
  std::atomic<std::uint64_t> requests{0}, closedUnanswered{0}, hangs{0}, connectFailures{0};
  std::vector<std::string> hangSamples;
  long slowestMillis = 0;
  std::string slowest;

  void Sent(const std::string& kind) {
    std::lock_guard lock(mutex);
    ++byKind[kind];
  }
  void Answered(int status, const std::string& body) {
    // Stays -1 when the body is not JSON or has no integer code, and such an answer is then
    // counted by its HTTP status alone. Parsing comes before the lock so that a long body does not
    // hold up the other workers.
    int code = -1;
    auto json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_object() && json.contains("code") && json["code"].is_number_integer()) code = json["code"].get<int>();
    std::lock_guard lock(mutex);
    ++byStatus[status];
    if (code >= 0) ++byCode[code];
  }
  // Keeps only the slowest exchange so far; an equal time leaves the earlier one in place.
  // Exchange calls this before it looks at the outcome, so the time of an exchange that timed out
  // counts too.
  void Took(SteadyClock::duration elapsed, const std::string& what) {
    long ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    std::lock_guard lock(mutex);
    if (ms <= slowestMillis) return;
    slowestMillis = ms;
    slowest = what.substr(0, 120);
  }
  void Hung(const std::string& what) {
    ++hangs;
    std::lock_guard lock(mutex);
    // Requests can be many kilobytes long, so at most five samples of 200 bytes are kept, while
    // hangs still counts every one.
    if (hangSamples.size() < 5) hangSamples.push_back(what.substr(0, 200));
  }
};

// ---------------------------------------------------------------------------------------------
// Request making.

struct GamePath {
  const char* path;
  // Names only: Value picks a fitting or hostile value for each when the call is made. An empty
  // list still sends the common signed parameters.
  std::vector<const char*> own;
  // Makes GameCall add ad_source and the four network_ parameters.
  bool ad = false;
};

// The paths that change a balance or a player, with their own parameters.
const std::vector<GamePath>& GamePaths() {
  // Built once, on the first call, and not changed after, so the workers may read it at once and
  // keep references into it. C++ makes sure that simultaneous first calls build it a single time.
  static const std::vector<GamePath> paths = {
      {"api/configs", {}},
      {"api/user/auto_login", {"timezone", "source", "language", "device_info"}},
      {"api/life/ad", {}, true},
      {"api/game/start", {}},
      {"api/game/play", {"level", "position", "cut", "fixed_position", "fixed_cut"}},
      {"api/game/auto_ad", {}, true},
      {"api/game/auto_free", {}},
      {"api/packet/large", {}, true},
      {"api/packet/normal", {}, true},
      {"api/game/end_ad", {}, true},
      {"api/rp_score/claim", {}, true},
      {"api/rp_offline/claim_no_ad", {}},
      {"api/rp_offline/claim_ad", {}, true},
      {"api/ad/custom", {"type"}, true},
      {"api/anti/fraud", {"type", "token"}},
      {"api/support/idfa_appsflyer_id", {"idfa", "appsflyer_id"}},
      {"api/online/small", {}},
      {"api/user/weixin", {"code", "timezone", "source", "language", "device_info"}},
      {"api/sign/sign", {}},
      {"api/spin/play", {}},
  };
  return paths;
}

struct ReportPath {
  const char* path;
  std::vector<const char*> params;
};

const std::vector<ReportPath>& ReportPaths() {
  static const std::vector<ReportPath> paths = {
      {"api/login", {"af_id", "idfa", "timezone", "user_id", "oaid"}},
      {"api/device", {"af_id", "idfa", "timezone", "user_id", "oaid", "media_source", "mac", "imei", "android_id",
                      "device_info"}},
      {"api/ab_test_tag", {"af_id", "test_no", "test_name", "test_group", "test_group_name"}},
      {"api/ad_worth", {"af_id", "network_id", "ad_source", "revenue", "type", "extra_id"}},
      {"api/ad_click", {"af_id", "network_id", "ad_source", "revenue", "type"}},
      {"api/ad_show", {"af_id", "content"}},
  };
  return paths;
}

// Needs a non-empty list: with size 0 the upper bound size() - 1 would wrap round to the largest
// size_t and the index would run past the end.
template <class T>
const T& Pick(Rng& rng, const std::vector<T>& from) {
  return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
}

bool Chance(Rng& rng, double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; }

int Between(Rng& rng, int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }

// A value that is usually sensible for the name and sometimes hostile.
std::string Value(Rng& rng, const std::string& name) {
  // About one value in six is hostile.
  switch (Between(rng, 0, 65)) {
    // The switch sees 66 equally likely values and 11 of them, 0 to 10, return here: 11/66 is one
    // in six. A draw of 37 goes to default and on to the lines that look at the name.
    case 0: return "";
    case 1: return std::string(Between(rng, 100, 5000), 'x');
    case 2: return "\xff\xfe\xc3";                                   // not UTF-8
    case 3: return "-" + std::to_string(Between(rng, 1, 1 << 30));
    // More digits than a 64-bit integer holds, to reach the overflow path of a number parser.
    case 4: return "99999999999999999999999";
    case 5: return "1e308";
    case 6: return "NaN";
    case 7: return "' OR 1=1 --";
    case 8: return "../../etc/passwd";
    case 9: return "%00\r\nX: y";
    case 10: return "\xe7\xba\xa2\xe5\x8c\x85";                      // 红包
    default: break;
  }
  if (name == "level") return std::to_string(Between(rng, 1, 5));
  if (name == "position" || name == "fixed_position") return std::to_string(Between(rng, 0, 100));
  if (name == "cut" || name == "fixed_cut") return std::to_string(Between(rng, 0, 20));
  // Hundredths from 0 to 5, which to_string prints with six decimals: a draw of 137 gives
  // "1.370000".
  if (name == "network_worth" || name == "revenue") return std::to_string(Between(rng, 0, 500) / 100.0);
  if (name == "network_click" || name == "type") return std::to_string(Between(rng, 0, 3));
  if (name == "ad_source") return "topon_gdt";
  return "v" + std::to_string(Between(rng, 0, 999));
}

std::string PercentEscapeSome(Rng& rng, const std::string& form) {
  std::string out;
  // Just fits one escape and its terminating zero: 'a' becomes the three characters %61.
  char hex[4];
  for (char c : form) {
    // The cast is needed because isalpha is undefined for a negative char. Only letters are
    // candidates, so the & and = between the pairs stay as they are.
    if (std::isalpha(static_cast<unsigned char>(c)) && Chance(rng, 0.1)) {
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

// The same parameters written another way: another order, a trailing "&", escaped letters.
std::string Reencode(Rng& rng, const wire::ParamMap& params) {
  std::vector<std::string> pairs;
  for (const auto& [key, value] : params) pairs.push_back(wire::UrlCodec::Encode(key) + "=" + wire::UrlCodec::Encode(value));
  // The order is drawn from rng, so it follows the seed and differs between copies of one call. A
  // server that knew a repeat only by its bytes would take such a copy for a new request.
  std::shuffle(pairs.begin(), pairs.end(), rng);
  std::string form;
  for (const auto& p : pairs) form += (form.empty() ? "" : "&") + p;
  if (Chance(rng, 0.5)) form += "&";
  return Chance(rng, 0.5) ? PercentEscapeSome(rng, form) : form;
}

// The path comes without its leading slash, and each line in extraHeaders must end in CRLF because
// Content-Length follows it directly. The length is counted from the body itself, so bodies
// holding zero bytes or random data are still framed correctly.
std::string Post(const std::string& path, const std::string& body, const std::string& extraHeaders = "") {
  return "POST /" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
         extraHeaders + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Requests no client sends: broken framing, headers, versions and lengths. *answered says
// whether the server has all it needs to answer (a request cut off short has not).
std::string Malformed(Rng& rng, bool* answered) {
  *answered = true;
  const std::string target = Chance(rng, 0.5) ? "/api/game/play" : "/report/api/ad_worth";
  // Sixteen equally likely shapes: 0 to 14 are listed and only 15 reaches default, so about one in
  // sixteen is cut short. The others leave *answered true, even where the announced body never
  // arrives in full: the server is expected to refuse those from what it already has.
  switch (Between(rng, 0, 15)) {
    case 0: return "GET " + target + " HTTP/1.1\r\nHost: a\r\nNo colon\r\n\r\n";
    // Two lengths that disagree: 3 would end the body at "abc" and leave "de" to be read as the
    // start of another request, 5 would take it all.
    case 1: return "POST " + target + " HTTP/1.1\r\nHost: a\r\nContent-Length: 3\r\nContent-Length: 5\r\n\r\nabcde";
    case 2: return "POST " + target + " HTTP/1.1\r\nHost: a\r\nContent-Length: -" + std::to_string(Between(rng, 1, 9)) + "\r\n\r\n";
    // By its length the body is four bytes long, by its chunks it is empty; both framings cannot
    // hold.
    case 3: return "POST " + target + " HTTP/1.1\r\nHost: a\r\nContent-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n";
    case 4: return "POST " + target + " HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n";
    // The minor version starts at 2, so neither HTTP/1.0 nor HTTP/1.1 can come out.
    case 5: return "GET " + target + " HTTP/" + std::to_string(Between(rng, 0, 9)) + "." + std::to_string(Between(rng, 2, 9)) + "\r\nHost: a\r\n\r\n";
    case 6: return "GET " + target + " HTTP/1.1\r\n\r\n";
    case 7: return "GET / HTTP/1.1\r\nHost: a\r\nX: " + std::string(Between(rng, 17, 40) * 1024, 'h') + "\r\n\r\n";
    case 8: return "POST " + target + " HTTP/1.1\r\nHost: a\r\nContent-Length: 99999999\r\n\r\nabc";
    case 9: return "G\x01T / HTTP/1.1\r\nHost: a\r\n\r\n";
    case 10: return "POST " + target + " HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: gzip\r\n\r\nabc";
    case 11: return "GET " + target + "\r\n\r\n";
    // The literal is in two pieces because a hex escape takes in every hex digit that follows it:
    // written as one, the letter b would become part of the escape instead of a character of its
    // own.
    case 12: return "GET /healthz HTTP/1.1\r\nHost: a\r\nX: a\x7f" "b\r\n\r\n";
    case 13: {  // random bytes ending like a request
      std::string bytes(Between(rng, 1, 2000), '\0');
      for (char& c : bytes) c = static_cast<char>(Between(rng, 0, 255));
      return bytes + "\r\n\r\n";
    }
    // A chunk size too wide for 64 bits. Nothing follows it, so the refusal has to come from the
    // size line alone.
    case 14: return "POST " + target + " HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffffff\r\n";
    default: {  // a real request cut off at a random byte, then closed
      std::string whole = Post("api/game/play", "a=1&b=2");
      *answered = false;
      // The length runs from 1 to size - 1, so at least one byte is sent and at least one is
      // lacking.
      return whole.substr(0, Between(rng, 1, static_cast<int>(whole.size()) - 1));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// A worker: its own connection, its own players, its own choices.

struct Player {
  // Device id of the guest login that made this player; GameCall copies it back into udid_ before
  // signing for the player.
  std::string udid;
  std::string authorization;
};

class Worker {
 public:
  // tally and stop are held by reference and shared with the other workers, so they must outlive
  // the thread. main declares them before the threads and joins these before leaving the block.
  Worker(int port, std::uint64_t seed, Tally& tally, std::atomic<bool>& stop)
      : port_(port), rng_(seed), tally_(tally), stop_(stop), settings_(wire::DeploymentSettings::Current()) {}

  void Run() {
    while (!stop_) Step();
  }

 private:
  // Sends one request and reads its answer; reconnects as needed. Answers the status, 0 when
  // closed without an answer.
  int Exchange(const std::string& kind, const std::string& bytes, std::string* body = nullptr,
               bool expectAnswer = true) {
    // Counted before connecting, so the totals include requests that never reached the server.
    tally_.Sent(kind);
    ++tally_.requests;
    // One connection serves many requests in a row. It is dropped after every failure below, since
    // a late or half-read answer could otherwise be taken for the answer to the next request.
    if (!connection_ || !connection_->ok()) {
      connection_ = std::make_unique<Connection>(port_);
      if (!connection_->ok()) {
        ++tally_.connectFailures;
        connection_.reset();
        // Without the pause a worker would spin on connecting once the server is gone.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return 0;
      }
    }
    if (!connection_->Send(bytes)) {
      connection_.reset();
      return 0;
    }
    // Two callers pass false: for a request cut short, to which no answer is due, and for HEAD,
    // whose answer may state a length with no body after it. Neither is read, and neither counts
    // as closed unanswered.
    if (!expectAnswer) {
      connection_.reset();
      return 0;
    }
    int status = 0;
    std::string answer;
    auto started = SteadyClock::now();
    // Far beyond the server's own time-outs: an answer later than this is a hang.
    auto outcome = connection_->ReadAnswer(std::chrono::seconds(30), status, answer);
    tally_.Took(SteadyClock::now() - started, kind + ": " + bytes);
    if (outcome == Connection::Outcome::kTimedOut) tally_.Hung(kind + ": " + bytes);
    if (outcome != Connection::Outcome::kAnswered) {
      if (outcome == Connection::Outcome::kClosed) ++tally_.closedUnanswered;
      connection_.reset();
      return 0;
    }
    // Has to come before the move below, which takes the text out of answer.
    tally_.Answered(status, answer);
    if (body) *body = std::move(answer);
    // Refusals close the connection; start the next request on a new one.
    if (status >= 400 && status != 404 && status != 405) connection_.reset();
    return status;
  }

  wire::ParamMap SignedGame(wire::ParamMap params, const std::string& auth) {
    // The signature is computed over the map as it stands, so the common parameters, among them
    // the time and udid_, must go in first. Callers set udid_ beforehand. params is a copy, so the
    // caller's own map stays unsigned.
    wire::RequestSigner::AddServerCommonParams(params, kBundle, std::time(nullptr), 100, udid_);
    wire::RequestSigner::ServerSignature(auth, params, settings_.authKey);
    return params;
  }

  void Login() {
    // A fresh 64-bit id for each login is in practice a device the server has not met, and so asks
    // for a new player.
    udid_ = "fuzz-" + std::to_string(rng_());
    wire::ParamMap params = {{"timezone", "Asia/Shanghai"}, {"source", "ocean"}, {"language", "zh"},
                             {"device_info", "fuzz"}};
    std::string body;
    Exchange("login", Post("api/user/guest", wire::UrlCodec::EncodeForm(SignedGame(params, ""))), &body);
    // An exchange without an answer leaves body empty, which parses to a discarded value instead
    // of throwing, and no player is added. While players_ is empty, the next GameCall simply logs
    // in again.
    auto json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_object() && json.value("code", -1) == 0 && json.contains("data") && json["data"].is_object() &&
        json["data"].contains("authorization")) {
      players_.push_back({udid_, json["data"]["authorization"].get<std::string>()});
    }
  }

  void GameCall() {
    // The empty test guards Pick, which needs at least one player; the further 2% keep new players
    // arriving throughout the run. Returning here also keeps the reference below valid, since only
    // Login grows players_.
    if (players_.empty() || Chance(rng_, 0.02)) return Login();
    const Player& player = Pick(rng_, players_);
    udid_ = player.udid;
    const GamePath& path = Pick(rng_, GamePaths());
    wire::ParamMap params;
    for (const char* name : path.own) params[name] = Value(rng_, name);
    if (path.ad) {
      params["ad_source"] = "topon_gdt";
      params["network_id"] = "b" + std::to_string(Between(rng_, 0, 9));
      params["network_extra_id"] = "extra";
      params["network_click"] = std::to_string(Between(rng_, 0, 1));
      params["network_worth"] = Value(rng_, "network_worth");
    }
    // Added before signing, so the signature covers the odd name too and the server has to deal
    // with the name itself.
    if (Chance(rng_, 0.1)) params[Chance(rng_, 0.5) ? "\xff\xfename" : "extra_" + std::to_string(Between(rng_, 0, 9))] = "1";
    // The forged token goes into both the signature and the header, so what is wrong is the token
    // and not a mismatch between the two.
    std::string auth = Chance(rng_, 0.05) ? std::string("forged") : player.authorization;
    params = SignedGame(params, auth);
    // Done after signing and on the map, so the replay, the re-encoded copy and the parallel
    // copies below all carry the altered signature as well.
    if (Chance(rng_, 0.05)) params["signature"] = "0" + params["signature"].substr(1);  // tampered
    const std::string headers = "authorization: " + auth + "\r\n";
    std::string form = wire::UrlCodec::EncodeForm(params);
    Exchange(std::string("game ") + path.path, Post(path.path, form, headers));
    // The same signed call again: exactly, re-encoded, or from another connection at once.
    if (Chance(rng_, 0.3)) Exchange("replay", Post(path.path, form, headers));
    if (Chance(rng_, 0.3)) Exchange("reencoded", Post(path.path, Reencode(rng_, params), headers));
    if (Chance(rng_, 0.05)) Parallel(path.path, params, headers);
  }

  // Several copies of one call on their own connections at once.
  void Parallel(const std::string& path, const wire::ParamMap& params, const std::string& headers) {
    // The copies are all written before a thread starts, because rng_ must not be used from
    // several threads and because the draws then keep the order the seed gives them.
    std::vector<std::string> copies;
    for (int i = 0; i < 8; ++i) copies.push_back(Post(path, Reencode(rng_, params), headers));
    std::vector<std::thread> threads;
    for (const auto& copy : copies) {
      // Each thread has its own copy of the text and its own connection, and shares only port_,
      // which does not change, and tally_, which guards itself. connection_ and rng_ must stay out
      // of this lambda.
      threads.emplace_back([this, copy] {
        Connection c(port_);
        tally_.Sent("parallel");
        ++tally_.requests;
        int status = 0;
        std::string body;
        if (!c.ok() || !c.Send(copy)) return;
        auto outcome = c.ReadAnswer(std::chrono::seconds(30), status, body);
        if (outcome == Connection::Outcome::kTimedOut) tally_.Hung("parallel " + copy);
        if (outcome == Connection::Outcome::kAnswered) tally_.Answered(status, body);
      });
    }
    for (auto& t : threads) t.join();
  }

  void ReportCall() {
    const ReportPath& path = Pick(rng_, ReportPaths());
    wire::ParamMap params;
    for (const char* name : path.params) params[name] = Value(rng_, name);
    if (Chance(rng_, 0.1)) params["\xc3\x28"] = "x";
    // The time and the nonce do not come from rng_, so the same seed still gives other bytes on
    // each run. Each new report has its own nonce, while the replay and the re-encoded copy below
    // repeat it with the rest of the form.
    wire::RequestSigner::AddReportCommonParams(params, kBundle, std::time(nullptr), 100,
                                               wire::RequestSigner::RandomNonce());
    wire::RequestSigner::ReportSignature(params, settings_.attributionAppKey, settings_.attributionSecretKey);
    // Set after signing: on paths with a revenue this replaces a signed value, on the others, such
    // as api/login, it adds a parameter the signature does not cover.
    if (Chance(rng_, 0.05)) params["revenue"] = "9.99";
    std::string form = wire::UrlCodec::EncodeForm(params);
    Exchange(std::string("report ") + path.path, Post("report/" + std::string(path.path), form));
    if (Chance(rng_, 0.3)) Exchange("report replay", Post("report/" + std::string(path.path), form));
    if (Chance(rng_, 0.2)) Exchange("report reencoded", Post("report/" + std::string(path.path), Reencode(rng_, params)));
  }

  void OddMethod() {
    static const std::vector<std::string> methods = {"GET", "HEAD", "PUT", "DELETE", "OPTIONS", "PATCH", "BREW"};
    static const std::vector<std::string> targets = {"/healthz", "/metrics", "/", "/api/game/play", "/report/api/login",
                                                     "/api/../api/configs", "/%ff", "/api/user/guest?x=1"};
    std::string method = Pick(rng_, methods);
    Exchange("method " + method, method + " " + Pick(rng_, targets) + " HTTP/1.1\r\nHost: a\r\n\r\n", nullptr,
             method != "HEAD");
  }

  void Step() {
    // Out of 100 steps about 45 are game calls, 20 reports, 20 malformed, 10 odd methods and 5
    // random bodies. Requests are shared out differently, as one game call can send eleven:
    // itself, a replay, a re-encoded copy and eight parallel ones.
    int roll = Between(rng_, 0, 99);
    if (roll < 45) return GameCall();
    if (roll < 65) return ReportCall();
    if (roll < 85) {
      // A request cut off is sent and its connection closed: the server must let it go.
      bool answered = true;
      std::string bytes = Malformed(rng_, &answered);
      Exchange("malformed", bytes, nullptr, answered);
      return;
    }
    if (roll < 95) return OddMethod();
    // Raw random bytes in a form body under a valid frame.
    std::string body(Between(rng_, 0, 3000), '\0');
    for (char& c : body) c = static_cast<char>(Between(rng_, 0, 255));
    Exchange("random body", Post(Pick(rng_, GamePaths()).path, body, "authorization: x\r\n"));
  }

  int port_;
  Rng rng_;
  Tally& tally_;
  std::atomic<bool>& stop_;
  const wire::DeploymentSettings& settings_;
  // Null until the first exchange and again after a failure or a refusal; Exchange then opens a
  // new one.
  std::unique_ptr<Connection> connection_;
  std::vector<Player> players_;
  // Device id that SignedGame writes into the form; Login and GameCall set it before they sign.
  std::string udid_;
};

// ---------------------------------------------------------------------------------------------
// The server under test.

// Milliseconds /healthz took on a fresh connection; -1 without an answer within the wait.
long HealthMillis(int port, std::chrono::seconds wait) {
  // Taken before connecting, so a server that is slow to accept shows in the figure as well.
  auto started = SteadyClock::now();
  Connection c(port);
  int status = 0;
  std::string body;
  if (!c.ok() || !c.Send("GET /healthz HTTP/1.1\r\nHost: a\r\n\r\n")) return -1;
  if (c.ReadAnswer(wait, status, body) != Connection::Outcome::kAnswered || status != 200) return -1;
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - started).count());
}

// The counts mean something only while error is empty: when the database cannot be opened or
// queried they stay 0, so main tests both error and mismatches.
struct LedgerCheck {
  long players = 0, ledgerRows = 0, mismatches = 0;
  long long chips = 0;
  std::string error;
};

// Every balance against the sum of its ledger, straight from the stopped server's database.
LedgerCheck CheckLedger(const std::string& dbPath) {
  LedgerCheck check;
  sqlite3* db = nullptr;
  // Read-only and without the create flag, so a missing database is an error and not a fresh,
  // empty one.
  if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    check.error = db ? sqlite3_errmsg(db) : "cannot open";
    // SQLite usually hands back a handle even when opening fails, and it has to be closed; closing
    // null does nothing. The message is copied into error first because it belongs to the handle.
    sqlite3_close(db);
    return check;
  }
  // COALESCE turns the NULL that SUM gives over no rows into 0, so a player without ledger rows
  // must have a balance of 0. A balance of 120 agrees with rows of 100 and 20, and is a mismatch
  // with the row of 100 alone.
  const char* sql =
      "SELECT p.id, p.chips, (SELECT COALESCE(SUM(amount), 0) FROM ledger l WHERE l.player_id = p.id), "
      "(SELECT COUNT(*) FROM ledger l WHERE l.player_id = p.id) FROM players p";
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
    check.error = sqlite3_errmsg(db);
  } else {
    while (sqlite3_step(statement) == SQLITE_ROW) {
      ++check.players;
      long long chips = sqlite3_column_int64(statement, 1);
      long long sum = sqlite3_column_int64(statement, 2);
      check.ledgerRows += static_cast<long>(sqlite3_column_int64(statement, 3));
      check.chips += chips;
      if (chips != sum) {
        // At most five are printed, but each one is counted below.
        if (check.mismatches < 5) {
          std::fprintf(stderr, "player %lld: balance %lld, ledger %lld\n",
                       static_cast<long long>(sqlite3_column_int64(statement, 0)), chips, sum);
        }
        ++check.mismatches;
      }
    }
  }
  // Must come before the close, which refuses while a statement is open. After a failed prepare
  // the statement is null, which is allowed here.
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return check;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Fuzzes the Lunaveo game and report servers over HTTP, then checks every balance"};
  std::string binary;
  int seconds = 10;
  std::uint64_t seed = 1;
  int connections = 16;
  app.add_option("--server", binary, "the lunaveo-server program")->required();
  app.add_option("--seconds", seconds, "how long to fuzz")->check(CLI::Range(1, 24 * 3600));
  app.add_option("--seed", seed, "seed of every choice");
  app.add_option("--connections", connections, "workers, each on its own connection")->check(CLI::Range(1, 256));
  CLI11_PARSE(app, argc, argv);
  // Writing to a socket the server has closed raises SIGPIPE, which by default ends the program.
  // With the signal ignored the write fails instead, and Exchange moves on to a new connection.
  std::signal(SIGPIPE, SIG_IGN);

  std::random_device entropy;
  // The process id and a random number keep simultaneous runs out of each other's folders.
  auto dataDir = std::filesystem::temp_directory_path() /
                 ("lunaveo-fuzz-" + std::to_string(getpid()) + "-" + std::to_string(entropy()));
  std::filesystem::create_directories(dataDir);
  const std::string logFile = (dataDir / "server.log").string();
  bool ok = true;
  {
    // Four I/O threads leave the machine's other cores to the workers.
    tests_support::ServerProcess server(binary, dataDir.string(), {"--threads", "4"}, logFile);
    const int port = server.Start();
    // A port of 0 stands for a failed start. No worker exists yet, so returning here leaves no
    // thread to join.
    if (port == 0) {
      std::fprintf(stderr, "lunaveo-fuzz: the server did not start\n");
      std::filesystem::remove_all(dataDir);
      return 1;
    }
    Tally tally;
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int i = 0; i < connections; ++i) {
      // Spreads the seeds so that neighbouring runs share none: seed 1 gives its 16 workers
      // 1000003 to 1000018, seed 2 starts at 2000006. i is captured by value because the loop goes
      // on changing it.
      workers.emplace_back([&, i] { Worker(port, seed * 1000003 + static_cast<std::uint64_t>(i), tally, stop).Run(); });
    }
    // Meanwhile the server must stay up and keep answering its health check promptly.
    long worstHealth = 0, healthFailures = 0;
    auto until = SteadyClock::now() + std::chrono::seconds(seconds);
    bool crashed = false;
    while (SteadyClock::now() < until) {
      // Sleeps a second, or what is left if less: with 400 ms to go it sleeps 400. The lower bound
      // of 1 covers time running out between the loop's test and this line.
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long>(
          1000, std::max<long>(1, std::chrono::duration_cast<std::chrono::milliseconds>(until - SteadyClock::now()).count()))));
      if (!server.Running()) {
        crashed = true;
        break;
      }
      long ms = HealthMillis(port, std::chrono::seconds(5));
      if (ms < 0) ++healthFailures;
      // A failed probe is -1 and so never raises the worst time; it is counted only in
      // healthFailures.
      worstHealth = std::max(worstHealth, ms);
    }
    // Workers look at stop only between steps, so the joins may wait for an exchange still being
    // read, up to its 30 second limit. The run can therefore outlast the given seconds.
    stop = true;
    for (auto& w : workers) w.join();
    // Catches a server that died after the last probe of the loop, while the workers were
    // finishing.
    crashed = crashed || !server.Running();
    long finalHealth = crashed ? -1 : HealthMillis(port, std::chrono::seconds(5));
    // Stop must follow the final probe, and is not called at all for a server that has already
    // died.
    bool clean = !crashed && server.Stop() == 0;

    std::printf("lunaveo-fuzz: seed %llu, %d s, %d connections: %llu requests (%.0f/s)\n",
                static_cast<unsigned long long>(seed), seconds, connections,
                static_cast<unsigned long long>(tally.requests.load()), tally.requests.load() / static_cast<double>(seconds));
    std::printf("  sent:");
    for (const auto& [kind, n] : tally.byKind) std::printf(" [%s] %llu", kind.c_str(), static_cast<unsigned long long>(n));
    std::printf("\n  HTTP status:");
    for (const auto& [status, n] : tally.byStatus) std::printf(" %d: %llu", status, static_cast<unsigned long long>(n));
    std::printf("\n  codes:");
    for (const auto& [code, n] : tally.byCode) std::printf(" %d: %llu", code, static_cast<unsigned long long>(n));
    std::printf("\n  closed unanswered %llu, connect failures %llu, hangs %llu, health failures %ld, worst health %ld ms, final health %ld ms\n",
                static_cast<unsigned long long>(tally.closedUnanswered.load()),
                static_cast<unsigned long long>(tally.connectFailures.load()),
                static_cast<unsigned long long>(tally.hangs.load()), healthFailures, worstHealth, finalHealth);
    for (const auto& sample : tally.hangSamples) std::printf("  hung on: %s\n", sample.c_str());
    std::string slowest = tally.slowest;
    // The text is the start of a request and may hold random bytes; dots in their place keep
    // control characters off the terminal.
    for (char& c : slowest) {
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '.';
    }
    std::printf("  slowest exchange %ld ms: %s\n", tally.slowestMillis, slowest.c_str());
    std::uint64_t fiveHundreds = 0;
    // 505 is the deliberate answer to an unsupported version.
    for (auto it = tally.byStatus.lower_bound(500); it != tally.byStatus.end(); ++it) {
      // With 500 seen twice, 503 once and 505 forty times, the count is 3.
      if (it->first != 505) fiveHundreds += it->second;
    }
    if (crashed) std::printf("  FAIL: the server died (exit status %d)\n", server.exitStatus());
    if (tally.hangs || healthFailures || finalHealth < 0) std::printf("  FAIL: the server hung\n");
    if (!crashed && !clean) std::printf("  FAIL: the server did not stop cleanly on SIGTERM\n");
    // Reported, not failed: a 5xx is a fault to mend, but not a crash, a hang or lost money.
    if (fiveHundreds) std::printf("  note: %llu answers were HTTP 5xx\n", static_cast<unsigned long long>(fiveHundreds));
    // Connect failures and closes without an answer are printed above but do not fail the run.
    ok = !crashed && clean && !tally.hangs && !healthFailures && finalHealth >= 0;
  }
  LedgerCheck ledger = CheckLedger((dataDir / "lunaveo-server.db").string());
  std::printf("  ledger: %ld players, %ld ledger rows, %lld chips in all, %ld balances off their ledger%s%s\n",
              ledger.players, ledger.ledgerRows, ledger.chips, ledger.mismatches,
              ledger.error.empty() ? "" : ", error: ", ledger.error.c_str());
  if (!ledger.error.empty() || ledger.mismatches) {
    std::printf("  FAIL: balances and ledger disagree\n");
    ok = false;
  }
  // The server's log stays short however much it was sent: one line per kind of refusal.
  std::ifstream log(logFile);
  long logLines = 0, refusalLines = 0;
  for (std::string line; std::getline(log, line);) {
    ++logLines;
    if (line.find("refused a request") != std::string::npos) ++refusalLines;
  }
  // For the reader only: neither count changes ok.
  std::printf("  server log: %ld lines, %ld of them on refused requests\n", logLines, refusalLines);
  // Taking the error code keeps a failed removal from throwing before the verdict is printed.
  std::error_code ignored;
  std::filesystem::remove_all(dataDir, ignored);
  std::printf("lunaveo-fuzz: %s\n", ok ? "PASS" : "FAIL");
  return ok ? 0 : 1;
}
