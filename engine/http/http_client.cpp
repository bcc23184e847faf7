/*
 * Runs HTTP transfers on one worker thread around a curl multi handle and passes results back
 * through the poster given by the caller. Send and GetImage queue a Transfer under the mutex and
 * wake the worker; Run starts it, Finish turns curl's outcome into a response, and Deliver posts
 * the completion. Cancelling works on two levels: a shared atomic flag stops the completion at
 * once, while the worker drops the curl handle on its next turn. The curl handles and the running
 * map are used by the worker alone once it has started, so they need no lock.
 */
#include "engine/http/http_client.h"

#include <curl/curl.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

namespace {

void GlobalInitOnce() {
  static std::once_flag once;
  // Global setup must happen once per process even when several clients are constructed, possibly
  // on different threads.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
  std::string* body;
  std::size_t limit;
};

size_t CollectBody(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t bytes = size * count;
  // The test comes before the append, so the body never exceeds the limit: with a limit of 10 and
  // 8 bytes held, 2 more fit while 3 abort the transfer.
  if (sink->body->size() + bytes > sink->limit) return 0;  // curl aborts with a write error
  sink->body->append(data, bytes);
  return bytes;
}

}  // namespace

// A transfer as the worker owns it. The main-thread side only ever sees the id and the flag.
struct Transfer {
  HttpClient::Id id = 0;
  HttpRequest request;
  bool decodeImage = false;
  HttpClient::Completion done;
  HttpClient::ImageCompletion imageDone;
  // Shared by the client's flags map, the transfer and the posted closure, so any of them can
  // outlive the others.
  std::shared_ptr<std::atomic<bool>> cancelled;

  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string body;
  // Points into this same object, as do the write and error settings given to curl, so a Transfer
  // must stay at one address; it is passed around by unique_ptr for that.
  Sink sink{&body, HttpClient::kDefaultMaxBodyBytes};
  char error[CURL_ERROR_SIZE] = {};
};

// Must be owned by a shared_ptr, because Deliver takes a weak reference to it for closures that
// may run after the client is gone.
struct HttpClient::Impl : std::enable_shared_from_this<HttpClient::Impl> {
  Poster poster;
  CURLM* multi = nullptr;
  std::thread worker;

  mutable std::mutex mutex;  // guards everything below
  bool stopping = false;
  Id nextId = 1;
  std::deque<std::unique_ptr<Transfer>> incoming;
  std::vector<Id> cancels;
  bool cancelAll = false;
  std::unordered_map<Id, std::shared_ptr<std::atomic<bool>>> flags;  // not yet delivered
  std::unordered_set<Id> answered;  // of those, the ones whose completion was posted

  // Worker-only state.
  std::unordered_map<CURL*, std::unique_ptr<Transfer>> running;

  void Run();
  void Start(std::unique_ptr<Transfer> t);
  void Abort(CURL* easy);
  void Finish(CURL* easy, CURLcode code);
  void Deliver(Transfer& t, HttpResponse r, std::shared_ptr<DecodedImage> image);
  // curl allows this call from another thread; it ends the worker's curl_multi_poll early, so new
  // work need not wait out the poll.
  void Wake() { curl_multi_wakeup(multi); }
};

void HttpClient::Impl::Start(std::unique_ptr<Transfer> t) {
  CURL* easy = curl_easy_init();
  if (easy == nullptr) {
    HttpResponse r;
    r.networkError = true;
    r.fault = HttpFault::Other;
    r.error = "curl_easy_init failed";
    // Even this failure goes through Deliver, so the caller still gets its completion and the id
    // leaves the books.
    Deliver(*t, std::move(r), nullptr);
    return;
  }
  t->easy = easy;
  curl_easy_setopt(easy, CURLOPT_URL, t->request.url.c_str());
  // Keeps curl from using signals for timeouts, which is unsuitable in a multi-threaded process.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
  // Loopback peers (the embedded server, test servers) must never go through a proxy.
  curl_easy_setopt(easy, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CollectBody);
  if (t->request.maxBodyBytes > 0) t->sink.limit = t->request.maxBodyBytes;
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t->sink);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are held to the same two schemes, so a server cannot steer the client to another
  // protocol such as file.
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->error);
  curl_easy_setopt(easy, CURLOPT_PRIVATE, t.get());
  // Zero or a negative value leaves curl's default, which is no overall time limit.
  if (t->request.timeoutSeconds > 0) {
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, static_cast<long>(t->request.timeoutSeconds));
  }
  if (t->request.method == HttpMethod::Post) {
    const std::string form = HttpClient::EncodeForm(t->request.form);
    // The size has to be set before COPYPOSTFIELDS, which uses it to decide how much to copy. The
    // copy is needed because form dies at the end of this block.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(form.size()));
    curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, form.c_str());
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }
  for (const auto& [key, value] : t->request.headers) {
    // curl drops "Key:" with nothing after it; "Key;" is its way to send an empty value.
    const std::string line = value.empty() ? key + ";" : key + ": " + value;
    t->headers = curl_slist_append(t->headers, line.c_str());
  }
  // curl does not copy this list, so it stays with the Transfer and is freed only after the handle
  // has been cleaned up.
  if (t->headers != nullptr) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers);
  curl_multi_add_handle(multi, easy);
  // Moving the unique_ptr leaves the Transfer where it is, so the pointers handed to curl above
  // stay valid.
  running.emplace(easy, std::move(t));
}

// Drops a transfer without delivering anything. The handle is removed from the multi and cleaned
// up before the erase destroys the buffers it points to.
void HttpClient::Impl::Abort(CURL* easy) {
  auto it = running.find(easy);
  if (it == running.end()) return;
  curl_multi_remove_handle(multi, easy);
  curl_easy_cleanup(easy);
  curl_slist_free_all(it->second->headers);
  running.erase(it);
}

void HttpClient::Impl::Finish(CURL* easy, CURLcode code) {
  auto it = running.find(easy);
  if (it == running.end()) return;
  std::unique_ptr<Transfer> t = std::move(it->second);
  running.erase(it);
  HttpResponse r;
  // Only transport failures count here: a 404 arrives with CURLE_OK and shows in status alone. A
  // body over the limit ends as a write error and so maps to Other.
  if (code != CURLE_OK) {
    r.networkError = true;
    // Prefers curl's detailed message and falls back to the generic text when the buffer was left
    // empty.
    r.error = t->error[0] != '\0' ? t->error : curl_easy_strerror(code);
    switch (code) {
      case CURLE_COULDNT_CONNECT: r.fault = HttpFault::Refused; break;
      case CURLE_OPERATION_TIMEDOUT: r.fault = HttpFault::TimedOut; break;
      case CURLE_COULDNT_RESOLVE_HOST: r.fault = HttpFault::HostNotFound; break;
      default: r.fault = HttpFault::Other; break;
    }
  }
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &r.status);
  r.body = std::move(t->body);
  curl_multi_remove_handle(multi, easy);
  curl_easy_cleanup(easy);
  curl_slist_free_all(t->headers);

  std::shared_ptr<DecodedImage> image;
  // Decoding happens here on the worker, which spares the thread that runs the completion.
  if (t->decodeImage && r.Ok()) image = DecodeImage(r.body);

  Deliver(*t, std::move(r), std::move(image));
}

void HttpClient::Impl::Deliver(Transfer& t, HttpResponse r, std::shared_ptr<DecodedImage> image) {
  // The closure may outlive the client, and a queue may drop it unrun (a fresh engine clears
  // the old one's queue): either way the transfer leaves the client's books when it goes.
  struct Books {
    Books(std::weak_ptr<Impl> impl, Id id) : impl(std::move(impl)), id(id) {}
    Books(const Books&) = delete;
    Books& operator=(const Books&) = delete;
    std::weak_ptr<Impl> impl;
    Id id;
    ~Books() {
      if (auto live = impl.lock()) {
        std::lock_guard lock(live->mutex);
        live->flags.erase(id);
        live->answered.erase(id);
      }
    }
  };
  // Held through a shared_ptr so that copies of the closure share one entry, which is cleared when
  // the last copy goes or when the completion begins.
  auto books = std::make_shared<Books>(weak_from_this(), t.id);
  {
    std::lock_guard lock(mutex);
    // Cancel may have removed the id already; marking only known ids keeps answered a subset of
    // flags, which the subtraction in InFlight depends on.
    if (flags.count(t.id)) answered.insert(t.id);
  }
  // Called with the mutex released, because running or dropping the closure destroys Books, which
  // takes that mutex.
  poster([books, flag = t.cancelled, done = std::move(t.done), imageDone = std::move(t.imageDone),
          r = std::move(r), image = std::move(image)]() mutable {
    // The exchange both checks for cancellation and claims the delivery, so the completion runs at
    // most once.
    if (flag->exchange(true)) return;
    // Released before the callbacks, so Pending called from inside one no longer counts this
    // transfer.
    books.reset();
    // Send sets only done and GetImage only imageDone, so r is moved from once.
    if (done) done(std::move(r));
    if (imageDone) imageDone(std::move(r), std::move(image));
  });
}

void HttpClient::Impl::Run() {
  for (;;) {
    std::deque<std::unique_ptr<Transfer>> fresh;
    std::vector<Id> toCancel;
    bool dropAll = false;
    {
      std::lock_guard lock(mutex);
      if (stopping) break;
      // Takes the shared queues in one short lock, so curl work and image decoding below never
      // hold up callers on the mutex.
      fresh.swap(incoming);
      toCancel.swap(cancels);
      dropAll = cancelAll;
      cancelAll = false;
    }
    if (dropAll) {
      std::vector<CURL*> all;
      // Handles are collected first because Abort erases from running, which would invalidate the
      // iteration.
      for (auto& [easy, t] : running) all.push_back(easy);
      for (CURL* easy : all) Abort(easy);
    }
    if (!toCancel.empty()) {
      std::unordered_set<Id> ids(toCancel.begin(), toCancel.end());
      std::vector<CURL*> hit;
      for (auto& [easy, t] : running) {
        if (ids.count(t->id)) hit.push_back(easy);
      }
      for (CURL* easy : hit) Abort(easy);
    }
    for (auto& t : fresh) {
      // Catches requests cancelled before they started. dropAll touches only running transfers, so
      // a request sent after CancelAll but picked up in the same turn still starts.
      if (t->cancelled->load()) continue;
      Start(std::move(t));
    }

    int active = 0;
    curl_multi_perform(multi, &active);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      // Handle and result are passed by value, since the message is no longer valid once Finish
      // removes the handle from the multi.
      if (msg->msg == CURLMSG_DONE) Finish(msg->easy_handle, msg->data.result);
    }
    // Sleeps until there is socket activity, a Wake or one second has passed.
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  // Handles must leave the multi before the destructor cleans it up. Nothing is delivered for
  // these transfers.
  std::vector<CURL*> all;
  for (auto& [easy, t] : running) all.push_back(easy);
  for (CURL* easy : all) Abort(easy);
}

HttpClient::HttpClient(Poster poster) : impl_(std::make_shared<Impl>()) {
  GlobalInitOnce();
  impl_->poster = std::move(poster);
  impl_->multi = curl_multi_init();
  // Started last, once poster and multi are in place. The raw pointer stays valid because the
  // destructor joins the thread before letting go of impl_.
  impl_->worker = std::thread([impl = impl_.get()] { impl->Run(); });
}

HttpClient::~HttpClient() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    // Silences completions that were posted but have not run yet; they may still sit in a queue
    // after the client is gone.
    for (auto& [id, flag] : impl_->flags) flag->store(true);
  }
  impl_->Wake();
  impl_->worker.join();
  curl_multi_cleanup(impl_->multi);
}

HttpClient::Id HttpClient::Send(HttpRequest request, Completion done) {
  auto t = std::make_unique<Transfer>();
  t->request = std::move(request);
  t->done = std::move(done);
  t->cancelled = std::make_shared<std::atomic<bool>>(false);
  Id id;
  {
    std::lock_guard lock(impl_->mutex);
    id = impl_->nextId++;
    t->id = id;
    // The flag is registered in the same lock that queues the transfer, so Cancel can find the id
    // from the moment Send returns.
    impl_->flags.emplace(id, t->cancelled);
    impl_->incoming.push_back(std::move(t));
  }
  impl_->Wake();
  return id;
}

HttpClient::Id HttpClient::GetImage(std::string url, int timeoutSeconds, ImageCompletion done) {
  auto t = std::make_unique<Transfer>();
  t->request.method = HttpMethod::Get;
  t->request.url = std::move(url);
  t->request.timeoutSeconds = timeoutSeconds;
  t->decodeImage = true;
  t->imageDone = std::move(done);
  // From here on the path is the same as in Send; only decodeImage and the kind of completion
  // differ.
  t->cancelled = std::make_shared<std::atomic<bool>>(false);
  Id id;
  {
    std::lock_guard lock(impl_->mutex);
    id = impl_->nextId++;
    t->id = id;
    impl_->flags.emplace(id, t->cancelled);
    impl_->incoming.push_back(std::move(t));
  }
  impl_->Wake();
  return id;
}

// Unknown or already delivered ids are harmless: no flag is found, and the worker matches nothing
// in running.
void HttpClient::Cancel(Id id) {
  {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->flags.find(id);
    if (it != impl_->flags.end()) {
      it->second->store(true);
      impl_->flags.erase(it);
    }
    impl_->answered.erase(id);
    // Queued even when the flag was set, because the worker may have started the transfer already
    // and then has to abort it.
    impl_->cancels.push_back(id);
  }
  impl_->Wake();
}

void HttpClient::CancelAll() {
  {
    std::lock_guard lock(impl_->mutex);
    for (auto& [id, flag] : impl_->flags) flag->store(true);
    impl_->flags.clear();
    impl_->answered.clear();
    impl_->cancelAll = true;
  }
  impl_->Wake();
}

// Counts requests whose completion has not begun, including those already answered and waiting in
// the poster's queue.
std::size_t HttpClient::Pending() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->flags.size();
}

// Leaves out answered requests: with three undelivered and one of them posted, Pending gives 3 and
// this gives 2.
std::size_t HttpClient::InFlight() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->flags.size() - impl_->answered.size();
}

std::string HttpClient::Escape(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Worst case, where each byte becomes three characters.
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                            c == '~';
    if (unreserved) {
      out.push_back(static_cast<char>(c));
    } else {
      // Works byte by byte on the high and low four bits: a space (0x20) becomes %20, and a
      // two-byte UTF-8 character such as C3 A9 becomes %C3%A9.
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

// Fields a = "1 2" and b = "" give "a=1%202&b=". Spaces come out as %20 rather than "+", and an
// empty value keeps its "=".
std::string HttpClient::EncodeForm(const HttpFields& fields) {
  std::string out;
  for (const auto& [key, value] : fields) {
    if (!out.empty()) out.push_back('&');
    out += Escape(key);
    out.push_back('=');
    out += Escape(value);
  }
  return out;
}

}  // namespace engine
