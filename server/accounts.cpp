#include "server/accounts.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace server {

namespace {

std::string Hex(const unsigned char* bytes, std::size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out(n * 2, '0');
  for (std::size_t i = 0; i < n; ++i) {
    out[2 * i] = digits[bytes[i] >> 4];
    out[2 * i + 1] = digits[bytes[i] & 15];
  }
  return out;
}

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
  if (prefix_.empty() || code.size() <= prefix_.size() || code.size() > 128 ||
      code.compare(0, prefix_.size(), prefix_) != 0) {
    return std::nullopt;
  }
  std::string id = Sha256Hex("wechat:" + code).substr(0, 28);
  WechatProfile profile;
  profile.openId = "o" + id;
  profile.unionId = "u" + id;
  profile.nickname = "测试玩家" + id.substr(0, 4);
  profile.headimgurl = "";
  return profile;
}

std::string LoadTokenSecret(const std::string& dataDir) {
  if (const char* env = std::getenv("LUNAVEO_TOKEN_SECRET"); env && *env) return env;
  std::filesystem::path path = std::filesystem::path(dataDir) / "token_secret";
  if (std::ifstream in(path); in) {
    std::string secret;
    std::getline(in, secret);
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
  std::filesystem::rename(temp, path);
  return secret;
}

}  // namespace server
