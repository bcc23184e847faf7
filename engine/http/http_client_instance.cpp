// The process-wide client: completions go to the engine's main-thread queue.
#include "engine/http/http_client.h"

#include "engine/core/main_thread.h"

namespace engine {

HttpClient& HttpClient::Instance() {
  static HttpClient client([](std::function<void()> task) { MainThread::Post(std::move(task)); });
  return client;
}

}  // namespace engine
