// Asynchronous HTTP client on libcurl.
//
// One worker thread drives every transfer through a curl multi handle, so any number of
// requests run at once without a thread each. Completions never run on the worker: each one is
// handed to the poster given at construction (the process-wide client posts to the engine's
// main-thread queue), so callers see their answers on the main thread, in a later frame.
//
// Only http and https are spoken, also across redirects: addresses often come from a server
// (head images), and file:// or other schemes must not turn them into local reads.
//
// Cancel() aborts the transfer and guarantees the completion is never called, even when the
// answer had already arrived and its completion was waiting in the main-thread queue; this holds
// when Cancel and the queue drain run on the same thread, which is the engine's rule.
#pragma once

#include "engine/http/http_request.h"
#include "engine/http/image_decoder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class HttpClient {
 public:
  using Id = std::uint64_t;
  using Completion = std::function<void(HttpResponse response)>;
  using ImageCompletion =
      std::function<void(HttpResponse response, std::shared_ptr<DecodedImage> image)>;
  using Poster = std::function<void(std::function<void()> task)>;

  // Default cap on a body: far above any answer or head image the game fetches.
  static constexpr std::size_t kDefaultMaxBodyBytes = 32u << 20;

  explicit HttpClient(Poster poster);
  ~HttpClient();  // aborts what is still running; nothing more is posted after it returns
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // The process-wide client, delivering through engine::MainThread::Post.
  static HttpClient& Instance();

  Id Send(HttpRequest request, Completion done);
  // Fetches an image and decodes it on the worker; the image is null when the transfer failed
  // or the bytes are not PNG/JPEG. The response still carries the raw bytes for caching.
  Id GetImage(std::string url, int timeoutSeconds, ImageCompletion done);

  void Cancel(Id id);
  void CancelAll();

  // Transfers handed in and neither delivered nor cancelled yet.
  std::size_t Pending() const;
  // Of those, the ones still on the wire: their completion is not yet waiting in the queue.
  // A run on the virtual clock holds the clock while this is non-zero, so network timing never
  // changes what happens in the game.
  std::size_t InFlight() const;

  // Percent-encoding of the UTF-8 bytes: letters, digits and "-._~" stay, everything else
  // (space included) becomes %XX with upper-case hex. Never produces "+".
  static std::string Escape(std::string_view text);
  // key=value pairs, both escaped, joined by "&" in the given order.
  static std::string EncodeForm(const HttpFields& fields);

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace engine
