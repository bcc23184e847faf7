#pragma once
// The endpoint tables of docs/protocol.md as data, so tests hold the page against the servers'
// path tables and against what the client's endpoint catalogues send.

#include <string>
#include <vector>

namespace tests_support {

struct PageEndpoint {
  std::string path;    // "api/game/play"
  std::string method;  // "GET" or "POST"
  // The own parameters of each form of the call, in order (one form unless the client calls
  // the path both with and without a video).
  std::vector<std::vector<std::string>> forms;
  bool point = false;  // carries the verification point while one is demanded
  std::string record;  // the record's name, or what the page says instead
  std::string codes;   // the codes column as written
};

class ProtocolPage {
 public:
  // The tables of the page's endpoint section; empty when the page or the section is missing
  // (the source folder comes from LUNAVEO_SOURCE_DIR).
  static std::vector<PageEndpoint> GameEndpoints();
  static std::vector<PageEndpoint> ReportEndpoints();
  // The five ad parameters in the two orders the page names "ad" and "ad′".
  static const std::vector<std::string>& AdParameters();
  static const std::vector<std::string>& AdParametersWorthFirst();
};

}  // namespace tests_support
