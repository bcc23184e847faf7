#pragma once
// Login tokens and the WeChat adapter.
//
// A token is "lv_<middle>_<user id>": the middle is 128 hexadecimal digits derived from a
// random 128-bit seed with HMAC-SHA-512 under the server's token secret. The server stores only
// the SHA-256 of the whole token; the seed is kept with the memo of the login answer so that a
// replayed login is answered with the same token without the token itself being stored. The
// middle is longer than 80 characters, so every authorized request's signature is wrapped.

#include <cstdint>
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

// The token secret: LUNAVEO_TOKEN_SECRET when set, otherwise a random secret created once in
// the data folder (readable by the owner only), so tokens outlive a restart.
std::string LoadTokenSecret(const std::string& dataDir);

}  // namespace server
