#pragma once
// Login tokens and the WeChat adapter.
//
// A token is "lv_<middle>_<user id>": the middle is 128 hexadecimal digits derived from a
// random 128-bit seed with HMAC-SHA-512 under the server's token secret. The server stores only
// the SHA-256 of the whole token; the seed is kept with the memo of the login answer so that a
// replayed login is answered with the same token without the token itself being stored. The
// middle is longer than 80 characters, so every authorized request's signature is wrapped.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace server {

class TokenIssuer {
 public:
  explicit TokenIssuer(std::string secret) : secret_(std::move(secret)) {}

  static std::string NewSeed();  // 128 random bits, hex
  std::string Derive(const std::string& seed, std::int64_t userId) const;
  static std::string Hash(const std::string& token);

 private:
  std::string secret_;
};

struct WechatProfile {
  std::string openId;
  std::string unionId;
  std::string nickname;
  std::string headimgurl;
};

// SHA-256 of the text as 64 lowercase hexadecimal digits.
std::string Sha256Hex(const std::string& text);

// Exchanges a WeChat authorization code for the player's profile.
class WechatAuth {
 public:
  virtual ~WechatAuth() = default;
  virtual std::optional<WechatProfile> Exchange(const std::string& code) = 0;
};

// Development stand-in: accepts codes with the configured prefix, the same code always
// giving the same profile, and refuses every other code.
class DevelopmentWechatAuth : public WechatAuth {
 public:
  explicit DevelopmentWechatAuth(std::string prefix) : prefix_(std::move(prefix)) {}
  std::optional<WechatProfile> Exchange(const std::string& code) override;

 private:
  std::string prefix_;
};

// Answers no code: the service runs without WeChat logins (1016 to every code).
class NoWechatAuth : public WechatAuth {
 public:
  std::optional<WechatProfile> Exchange(const std::string&) override { return std::nullopt; }
};

// A GET of an HTTPS address: the body of a 2xx answer, or nothing on any failure.
using HttpGet = std::function<std::optional<std::string>(const std::string& url)>;
// libcurl, certificates verified, a few seconds at most. The address it is given may hold a
// secret, so it never logs it.
HttpGet CurlHttpGet();

// The real exchange: WeChat's OAuth service turns the code into an access token and the open
// id, then the user-info call gives the profile. Any error answer (an "errcode"), a missing
// open id or a failed transfer refuses the code.
class WechatOAuth : public WechatAuth {
 public:
  WechatOAuth(std::string appId, std::string appSecret, HttpGet get,
              std::string baseUrl = "https://api.weixin.qq.com/");
  std::optional<WechatProfile> Exchange(const std::string& code) override;

 private:
  std::string appId_;
  std::string appSecret_;
  HttpGet get_;
  std::string baseUrl_;
};

// The token secret: LUNAVEO_TOKEN_SECRET when set, otherwise a random secret created once in
// the data folder (readable by the owner only), so tokens outlive a restart.
std::string LoadTokenSecret(const std::string& dataDir);

}  // namespace server
