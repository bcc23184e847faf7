#pragma once
// ServerCheck: asks a game-server or report-server address one unsigned question before a run
// and says in plain words what is wrong with it: not an http(s) address, no final "/", nothing
// listening, no answer in time, an answer that is no Lunaveo server's, or the other server's
// address given in its place. A run against a wrong address otherwise only learns that the
// start-up never finished, because the game retries failed calls for ever.

#include <string>

class ServerCheck {
 public:
  enum class Kind { Game, Report };

  // Seconds a check waits for the answer.
  static constexpr int kTimeoutSeconds = 5;

  // Empty when `base` looks right and answers like the `kind` of server; else the reason,
  // naming neither the flag nor the address (the caller says which it checked).
  static std::string Check(Kind kind, const std::string& base, int timeoutSeconds = kTimeoutSeconds);
  // The address's form alone: empty when it is an http(s) base address ending in "/".
  static std::string CheckForm(const std::string& base);
};
