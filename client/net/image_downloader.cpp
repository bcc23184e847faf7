/*
 * Brings a picture from memory, the cache folder or the network, in that order, and hands it to
 * whoever asked. A request puts its listener into mCallback under the address's key; the first one
 * there books LoadRoutine, which picks the source. While the component lives, the chosen path ends
 * in DispatchCompleted, which takes the chain out of mCallback and serves it with a sprite, or
 * null on failure. Sprites carry just a texture name: mTexture2DCache owns the pixels, and
 * TextureIndex finds them by key. Cancelling drops listeners, not the transfer, whose picture is
 * still stored.
 */
#include "client/net/image_downloader.h"

#include "client/net/networking.h"
#include "client/net/wire/deployment_settings.h"
#include "client/net/wire/digest.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/object_ops.h"
#include "engine/core/scheduler.h"
#include "engine/http/http_client.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The cancel and release calls read this directly instead of going through Instance(), so they do
// nothing when there is no downloader rather than creating one.
engine::Ref<ImageDownloader> sInstance;
std::string sCacheDirectory;

// Textures of every live downloader, so the renderer can resolve "downloaded:<key>".
std::map<std::string, std::weak_ptr<const engine::DecodedImage>>& TextureIndex() {
  // The pointers are weak so that the index does not keep pixels alive: an entry whose last owner
  // is gone stays in the map but resolves to null.
  static std::map<std::string, std::weak_ptr<const engine::DecodedImage>> index;
  return index;
}

constexpr int kDownloadTimeoutSeconds = 15;

// Cache writes run on background threads and may still be under way when the download's
// listeners have long been served. Switching the cache folder waits for them, so none lands in
// a folder the downloader has let go of (and which its owner may be removing). A ticket is held
// by each write's job and let go when the job is done or dropped unrun.
class CacheWrites {
 public:
  class Ticket {
   public:
    Ticket() {
      std::lock_guard lock(Get().mutex_);
      ++Get().running_;
    }
    ~Ticket() {
      std::lock_guard lock(Get().mutex_);
      // The count changes under the mutex the waiter tests it with, so the drop to 0 cannot slip
      // in between the waiter's test and its sleep.
      if (--Get().running_ == 0) Get().idle_.notify_all();
    }
    // A copy would count down without having counted up. Jobs share one ticket through a
    // shared_ptr instead.
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;
  };
  static void WaitUntilIdle() {
    std::unique_lock lock(Get().mutex_);
    // Returns at once when nothing is running; otherwise blocks the calling thread. The predicate
    // is tested again after a wake-up, so a spurious one does no harm.
    Get().idle_.wait(lock, [] { return Get().running_ == 0; });
  }

 private:
  static CacheWrites& Get() {
    static CacheWrites writes;
    return writes;
  }
  std::mutex mutex_;
  std::condition_variable idle_;
  int running_ = 0;
};

// The sprite does not hold the pixels, so releasing the texture takes them away from images still
// showing it. A 64 by 32 picture gets the rect 0, 0, 64, 32 with its pivot in the middle.
engine::SpriteRef MakeSprite(const std::string& key, const engine::DecodedImage& texture) {
  auto sprite = std::make_shared<engine::Sprite>();
  sprite->name = key;
  sprite->texture = std::string(ImageDownloader::kTexturePrefix) + key;
  sprite->rect = engine::Rect{0, 0, static_cast<float>(texture.width), static_cast<float>(texture.height)};
  sprite->pivot = glm::vec2(0.5f);
  return sprite;
}

bool IsValid(const std::shared_ptr<engine::DecodedImage>& texture) { return texture && texture->Valid(); }

// Writes next to the target and renames, so a reader sees the old file, no file or the
// whole new file, never half of one.
void WriteWhole(const std::string& path, const std::string& bytes) {
  // A failure here is not tested; it shows when the temporary file cannot be opened. Errors end
  // the write quietly, since the picture is already in memory and just the disk copy is lost.
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  // Gives two writes of the same path different temporary names, such as ".part0" and ".part1". It
  // is atomic because writes run on separate threads.
  static std::atomic<unsigned> counter{0};
  const std::string temp = path + ".part" + std::to_string(counter++);
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      // Closed before removal, because Windows does not delete a file that is still open this way.
      out.close();
      fs::remove(temp, ec);
      return;
    }
  }
  // The block above has ended, so the stream is flushed and closed before the file takes its final
  // name.
  fs::rename(temp, path, ec);
  if (ec) fs::remove(temp, ec);
}

}  // namespace

ImageDownloader* ImageDownloader::Instance() {
  if (ImageDownloader* live = sInstance.Get()) return live;
  engine::GameObject* go = engine::GameObject::Create("ImageDownloader");
  engine::DontDestroyOnLoad(go);
  ImageDownloader* downloader = go->AddComponent<ImageDownloader>();
  sInstance = engine::Ref<ImageDownloader>(downloader);
  return downloader;
}

void ImageDownloader::Load(engine::Image* image, const std::string& url, bool resize) {
  if (image == nullptr) return;
  engine::Ref<engine::Image> ref(image);
  // The image may be destroyed while the picture loads, so the callback ignores the raw pointer it
  // is given and asks the Ref. The raw pointer still serves as the identity that Cancel compares.
  // A null sprite leaves the image as it was.
  Load<engine::Image>(image, url, [ref, resize](engine::Image*, const engine::SpriteRef& sprite) {
    engine::Image* live = ref.Get();
    if (live == nullptr || sprite == nullptr) return;
    live->SetSprite(sprite);
    engine::RectTransform* rect = live->rectTransform();
    if (resize && rect != nullptr) rect->SetSizeDelta(sprite->size());
  });
}

void ImageDownloader::Load(engine::Image* image, const std::string& url, float width, float height) {
  if (image == nullptr) return;
  engine::Ref<engine::Image> ref(image);
  Load<engine::Image>(image, url, [ref, width, height](engine::Image*, const engine::SpriteRef& sprite) {
    engine::Image* live = ref.Get();
    if (live == nullptr || sprite == nullptr) return;
    live->SetSprite(sprite);
    if (engine::RectTransform* rect = live->rectTransform()) rect->SetSizeDelta(glm::vec2(width, height));
  });
}

void ImageDownloader::Cancel(const std::string& url, const void* target) {
  if (url.empty()) return;
  ImageDownloader* self = sInstance.Get();
  if (self == nullptr) return;
  auto it = self->mCallback.find(Key(url));
  if (it == self->mCallback.end()) return;
  // The call returns the new head of the chain. With A, B, C waiting, cancelling A makes B the
  // head; cancelling B keeps A, now followed by C. One call removes one listener, so a target that
  // asked twice must be cancelled twice.
  it->second = it->second->RemoveListenerByTarget(target);
  // An empty chain must not stay in the map: Enqueue would take it for a running load and follow a
  // null head.
  if (!it->second) self->mCallback.erase(it);
}

void ImageDownloader::Cancel(const std::string& url) {
  if (url.empty()) return;
  if (ImageDownloader* self = sInstance.Get()) self->mCallback.erase(Key(url));
}

void ImageDownloader::CancelAll() {
  if (ImageDownloader* self = sInstance.Get()) self->mCallback.clear();
}

void ImageDownloader::Release(const std::string& url) {
  if (url.empty()) return;
  ImageDownloader* self = sInstance.Get();
  if (self == nullptr) return;
  const std::string key = Key(url);
  // The file on disk stays, so the next load of this address can be served from there without a
  // download.
  self->mTexture2DCache.erase(key);
  TextureIndex().erase(key);
}

void ImageDownloader::ReleaseAll() {
  ImageDownloader* self = sInstance.Get();
  if (self == nullptr) return;
  // The index is cleaned first, while the cache still lists the keys to remove.
  for (const auto& [key, texture] : self->mTexture2DCache) TextureIndex().erase(key);
  self->mTexture2DCache.clear();
}

std::string ImageDownloader::Key(const std::string& url) { return wire::Digest::Md5Hex(url); }

std::shared_ptr<const engine::DecodedImage> ImageDownloader::Texture(const std::string& key) {
  auto it = TextureIndex().find(key);
  // The returned pointer keeps the pixels alive while the caller uses them, even if the picture is
  // released meanwhile.
  return it == TextureIndex().end() ? nullptr : it->second.lock();
}

void ImageDownloader::SetCacheDirectory(std::string directory) {
  CacheWrites::WaitUntilIdle();
  sCacheDirectory = std::move(directory);
}

std::string ImageDownloader::CacheDirectory() {
  if (!sCacheDirectory.empty()) return sCacheDirectory;
  return (fs::path(wire::DeploymentSettings::Current().dataDir) / "image_cache").string();
}

std::string ImageDownloader::CachePath(const std::string& url) {
  return (fs::path(CacheDirectory()) / Key(url)).string();
}

// True from the request until delivery or cancellation, so it can be false while a cancelled
// transfer is still running.
bool ImageDownloader::IsPending(const std::string& url) const { return mCallback.count(Key(url)) != 0; }

// Looks at memory alone; a picture that is just on disk gives false.
bool ImageDownloader::IsCached(const std::string& url) const { return mTexture2DCache.count(Key(url)) != 0; }

void ImageDownloader::Enqueue(const std::string& url, std::shared_ptr<ILoadCallbackListener> listener) {
  const std::string key = Key(url);
  auto it = mCallback.find(key);
  if (it != mCallback.end()) {
    ILoadCallbackListener* tail = it->second.get();
    while (tail->GetNext()) tail = tail->GetNext().get();
    // Appending at the tail keeps the order of asking, and returning here means no second load is
    // booked.
    tail->SetNext(std::move(listener));
    return;
  }
  mCallback.emplace(key, std::move(listener));
  engine::Ref<ImageDownloader> self(this);
  // The load starts on the next frame, like any engine routine started from a handler.
  engine::Scheduler::Current().Delay(
      0, engine::TimeKind::Realtime,
      [self, url, key] {
        if (ImageDownloader* live = self.Get()) live->LoadRoutine(url, key);
      },
      this);
}

void ImageDownloader::LoadRoutine(const std::string& url, const std::string& key) {
  if (auto it = mTexture2DCache.find(key); it != mTexture2DCache.end()) {
    // An unusable texture is dropped and the load goes on to disk or network.
    if (IsValid(it->second)) {
      DispatchCompleted(key, MakeSprite(key, *it->second));
      return;
    }
    mTexture2DCache.erase(it);
  }
  const std::string path = CachePath(url);
  std::error_code ec;
  // With an error code passed in, a failed lookup gives false instead of throwing, and the picture
  // is downloaded.
  if (fs::exists(path, ec)) {
    FromDisk(url, key, path);
  } else {
    FromNetwork(url, key);
  }
}

void ImageDownloader::FromDisk(const std::string& url, const std::string& key, const std::string& path) {
  // Shared by the reading thread and the completion. No lock is needed, because RunAsync calls the
  // completion after the read has finished.
  auto bytes = std::make_shared<std::string>();
  engine::Ref<ImageDownloader> self(this);
  Networking::RunAsync(
      [bytes, path] {
        std::ifstream in(path, std::ios::binary);
        if (in) bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      },
      [self, bytes, key, path] {
        ImageDownloader* live = self.Get();
        if (live == nullptr) return;
        std::shared_ptr<engine::DecodedImage> texture = engine::DecodeImage(*bytes);
        // A bad file fails this load without trying the network; with the file removed, the next
        // request downloads it afresh.
        if (!IsValid(texture)) {
          engine::Log::Warning("ImageDownloader: cached file {} is unreadable; removed", key);
          std::error_code ec;
          fs::remove(path, ec);
          live->DispatchCompleted(key, nullptr);
          return;
        }
        live->DispatchCompleted(key, live->Store(key, std::move(texture)));
      });
}

void ImageDownloader::FromNetwork(const std::string& url, const std::string& key) {
  engine::Ref<ImageDownloader> self(this);
  const std::string path = CachePath(url);
  engine::HttpClient::Instance().GetImage(
      url, kDownloadTimeoutSeconds,
      [self, url, key, path](engine::HttpResponse response, std::shared_ptr<engine::DecodedImage> texture) {
        ImageDownloader* live = self.Get();
        if (live == nullptr) return;
        if (response.networkError || response.HttpError()) {
          engine::Log::Warning("LoadFromUrl error -> url:{} code:{}", url, response.status);
          live->DispatchCompleted(key, nullptr);
          return;
        }
        // The transfer worked but the content is no usable picture. Nothing is stored, so a later
        // request tries again.
        if (!IsValid(texture)) {
          live->DispatchCompleted(key, nullptr);
          return;
        }
        engine::SpriteRef sprite = live->Store(key, std::move(texture));
        // The disk gets the bytes as received, not the decoded pixels; FromDisk decodes them
        // again.
        auto bytes = std::make_shared<std::string>(std::move(response.body));
        // Taken before the thread is started, so a write that has not begun yet is already waited
        // for.
        auto ticket = std::make_shared<CacheWrites::Ticket>();
        Networking::RunAsync([bytes, path, ticket] { WriteWhole(path, *bytes); }, nullptr);
        live->DispatchCompleted(key, sprite);
      });
}

// The texture must not be null, since MakeSprite reads its size. An earlier texture under the same
// key is replaced in both maps.
engine::SpriteRef ImageDownloader::Store(const std::string& key, std::shared_ptr<engine::DecodedImage> texture) {
  mTexture2DCache[key] = texture;
  TextureIndex()[key] = texture;
  return MakeSprite(key, *texture);
}

void ImageDownloader::DispatchCompleted(const std::string& key, const engine::SpriteRef& sprite) {
  auto it = mCallback.find(key);
  // No chain means the listeners were cancelled or already served.
  if (it == mCallback.end()) return;
  // Taken out first: a listener that asks for the same address again starts a fresh load.
  std::shared_ptr<ILoadCallbackListener> head = std::move(it->second);
  mCallback.erase(it);
  // The head passes the sprite down the chain itself. The local pointer keeps the chain alive
  // meanwhile, and a Cancel made by a listener no longer reaches those still to be served.
  head->OnDownloaded(sprite);
}
