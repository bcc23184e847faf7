#pragma once
// Common parameters and signatures of both servers' requests. The client adds and signs with
// these; the reference servers check with the same functions, so there is one definition.
// Keys come from DeploymentSettings and are passed in: nothing here knows a key.

#include <cstdint>
#include <string>
#include <string_view>

#include "client/net/wire/url_codec.h"

namespace wire {

class RequestSigner {
 public:
  // Game server: "bundle_id", "timestamp", "version", "udid", each unless already present.
  static void AddServerCommonParams(ParamMap& params, const std::string& bundleId, int64_t timestamp,
                                    int64_t version, const std::string& udid);
  // "verification_x" and "verification_y", each unless already present.
  static void AddVerificationParams(ParamMap& params, int64_t x, int64_t y);

  // The signature of a game-server request: SHA-1 over the authorization, the parameters in
  // ordinal key order (any "signature" left out, "&" in values written "%26") and the signing
  // key, then wrapped with the authorization.
  // The signed pairs alone, without the authorization before them or the key after: every
  // form that signs alike gives the same text, so a server can tell one request from another
  // by what it means rather than by how it was written.
  static std::string SignedServerPairs(const ParamMap& params);
  static std::string ComputeServerSignature(std::string_view authorization, const ParamMap& params,
                                            std::string_view authKey);
  // Replaces "signature" with the signature of the other parameters; call it last.
  static void ServerSignature(std::string_view authorization, ParamMap& params, std::string_view authKey);
  // Server side: whether the request's "signature" matches (compared in constant time).
  static bool VerifyServerSignature(std::string_view authorization, const ParamMap& params,
                                    std::string_view authKey);

  // Report server: "bundle_id", "timestamp", "version", "nonce", each unless already present.
  static void AddReportCommonParams(ParamMap& params, const std::string& bundleId, int64_t timestamp,
                                    int64_t version, const std::string& nonce);
  // Six characters drawn uniformly from digits and both cases of letters.
  static std::string RandomNonce();

  // The signature of a report: upper-case MD5 of the lower-cased text of the sorted, escaped
  // parameters followed by "app_key=" and both keys. "signature" and "app_key" themselves are
  // left out, so a server can check a request as it arrives.
  static std::string ComputeReportSignature(const ParamMap& params, std::string_view appKey,
                                            std::string_view secretKey);
  // Adds "signature", then "app_key" with the application key (the secret never travels).
  static void ReportSignature(ParamMap& params, std::string_view appKey, std::string_view secretKey);
  // Server side: the "app_key" is this deployment's and the "signature" matches.
  static bool VerifyReportSignature(const ParamMap& params, std::string_view appKey,
                                    std::string_view secretKey);

  static bool ConstantTimeEquals(std::string_view a, std::string_view b);
};

}  // namespace wire
