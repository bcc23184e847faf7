/*
 * Makes login tokens, keeps the secret they are derived from, and turns WeChat codes into player
 * profiles. A token is derived from a seed and the secret, so the same seed, user and secret give
 * the same token again, and its hash can stand in for it in storage. The WeChat classes share one
 * contract: a profile, or nothing when the code is refused. The real one makes two GET calls
 * through an injected function, the second needing the access token from the first.
 */
#include "server/accounts.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "client/net/wire/url_codec.h"

namespace server {

namespace {

// Writes the high half of each byte first: 0xA7 gives 10 and 7, so "a7". The output is twice the
// input's length.
std::string Hex(const unsigned char* bytes, std::size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out(n * 2, '0');
  for (std::size_t i = 0; i < n; ++i) {
    out[2 * i] = digits[bytes[i] >> 4];
    out[2 * i + 1] = digits[bytes[i] & 15];
  }
  return out;
}

// Throws when the generator fails, so no caller goes on with predictable bytes. The result has two
// digits per byte asked for.
std::string RandomHex(std::size_t bytes) {
  std::string raw(bytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1) {
    throw std::runtime_error("no random bytes");
  }
  return Hex(reinterpret_cast<const unsigned char*>(raw.data()), bytes);
}

}  // namespace

std::string Sha256Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
  return Hex(digest, size);
}

std::string TokenIssuer::NewSeed() { return RandomHex(16); }

// The MAC of SHA-512 is 64 bytes, hence 128 digits in the middle; user 42 gets "lv_", those
// digits, then "_42". Changing the "token:" label, the seed or the secret changes the token, and a
// replayed login would no longer match the stored hash.
std::string TokenIssuer::Derive(const std::string& seed, std::int64_t userId) const {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  std::string message = "token:" + seed;
  HMAC(EVP_sha512(), secret_.data(), static_cast<int>(secret_.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac, &size);
  return "lv_" + Hex(mac, size) + "_" + std::to_string(userId);
}

std::string TokenIssuer::Hash(const std::string& token) { return Sha256Hex(token); }

std::optional<WechatProfile> DevelopmentWechatAuth::Exchange(const std::string& code) {
  // The code must be longer than the prefix, so the prefix alone is refused. An empty prefix
  // refuses everything; otherwise it would match any code.
  if (prefix_.empty() || code.size() <= prefix_.size() || code.size() > 128 ||
      code.compare(0, prefix_.size(), prefix_) != 0) {
    return std::nullopt;
  }
  // Both ids come from the digest of the whole code, so they stay the same across restarts. Each
  // is one letter and 28 digits, and the nickname shows the first four of those digits.
  std::string id = Sha256Hex("wechat:" + code).substr(0, 28);
  WechatProfile profile;
  profile.openId = "o" + id;
  profile.unionId = "u" + id;
  profile.nickname = "测试玩家" + id.substr(0, 4);
  profile.headimgurl = "";
  return profile;
}

HttpGet CurlHttpGet() {
  // A function static runs the global set-up once, even when several threads arrive together. If
  // it failed, every GET answers nothing.
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return [](const std::string& url) -> std::optional<std::string> {
    if (!ready) return std::nullopt;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return std::nullopt;
    std::string body;
    // The unary plus turns the lambda into a plain function pointer, which the variadic
    // curl_easy_setopt needs.
    auto append = +[](char* data, std::size_t size, std::size_t count, void* out) -> std::size_t {
      auto* text = static_cast<std::string*>(out);
      // Returning fewer bytes than were offered makes libcurl abort, so a body over 1 MiB ends as
      // a failed transfer, not a cut-off text.
      if (text->size() + size * count > (1u << 20)) return 0;  // no profile is this large
      text->append(data, size * count);
      return size * count;
    };
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 3L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 5L);
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, append);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    if (curl_easy_perform(curl.get()) != CURLE_OK) return std::nullopt;
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    // Redirects are not followed by default, so a 3xx answer also counts as a failure.
    if (status < 200 || status > 299) return std::nullopt;
    return body;
  };
}

WechatOAuth::WechatOAuth(std::string appId, std::string appSecret, HttpGet get, std::string baseUrl)
    : appId_(std::move(appId)), appSecret_(std::move(appSecret)), get_(std::move(get)), baseUrl_(std::move(baseUrl)) {}

std::optional<WechatProfile> WechatOAuth::Exchange(const std::string& code) {
  if (code.empty() || code.size() > 128) return std::nullopt;
  using wire::UrlCodec;
  // Both answers are JSON objects; an error answer carries a non-zero "errcode".
  auto fetch = [&](const std::string& url) -> std::optional<nlohmann::json> {
    auto body = get_(url);
    if (!body) return std::nullopt;
    // With exceptions turned off, bad JSON comes back as a discarded value, which the next line
    // tests.
    auto json = nlohmann::json::parse(*body, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    if (json.contains("errcode") && json["errcode"] != 0) return std::nullopt;
    return json;
  };
  // A missing or non-string field reads as empty, so the checks below need only test for empty
  // text.
  auto text = [](const nlohmann::json& json, const char* key) {
    auto it = json.find(key);
    return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  auto token = fetch(baseUrl_ + "sns/oauth2/access_token?appid=" + UrlCodec::Encode(appId_) +
                     "&secret=" + UrlCodec::Encode(appSecret_) + "&code=" + UrlCodec::Encode(code) +
                     "&grant_type=authorization_code");
  if (!token) return std::nullopt;
  WechatProfile profile;
  profile.openId = text(*token, "openid");
  profile.unionId = text(*token, "unionid");
  const std::string accessToken = text(*token, "access_token");
  if (profile.openId.empty() || accessToken.empty()) return std::nullopt;
  // The profile is a courtesy: without it the player still logs in, unnamed.
  if (auto info = fetch(baseUrl_ + "sns/userinfo?access_token=" + UrlCodec::Encode(accessToken) +
                        "&openid=" + UrlCodec::Encode(profile.openId))) {
    profile.nickname = text(*info, "nickname");
    profile.headimgurl = text(*info, "headimgurl");
    // The union id of the token answer wins; the user info only fills a gap, and it may stay
    // empty.
    if (profile.unionId.empty()) profile.unionId = text(*info, "unionid");
  }
  return profile;
}

std::string LoadTokenSecret(const std::string& dataDir) {
  if (const char* env = std::getenv("LUNAVEO_TOKEN_SECRET"); env && *env) return env;
  std::filesystem::path path = std::filesystem::path(dataDir) / "token_secret";
  if (std::ifstream in(path); in) {
    std::string secret;
    std::getline(in, secret);
    // A shorter line is treated as no secret and replaced below. A generated one has 64 digits and
    // passes on the next start.
    if (secret.size() >= 32) return secret;
  }
  std::filesystem::create_directories(dataDir);
  std::string secret = RandomHex(32);
  std::filesystem::path temp = path;
  temp += ".new";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << secret << "\n";
    if (!out) throw std::runtime_error("cannot write " + temp.string());
  }
  ::chmod(temp.c_str(), 0600);
  // The secret is written under another name and then moved into place, so a write that fails
  // midway never leaves a partial token_secret.
  std::filesystem::rename(temp, path);
  return secret;
}

}  // namespace server
