// ImageDownloader: remote pictures (players' head images and the like) into UI images.
//
// Each picture is kept once in memory and once on disk, both keyed by the MD5 of its address.
// Requests for an address that is already loading join that load: one download, and every
// waiting target is served in the order it asked. Only file reads and writes leave the main
// thread; decoding of cached files, caching and delivery happen on it.
#pragma once

#include "engine/core/component.h"
#include "engine/http/image_decoder.h"
#include "engine/ui/sprite.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace engine {
class Image;
}

// One waiting target in the chain of a pending load.
class ILoadCallbackListener {
 public:
  virtual ~ILoadCallbackListener() = default;
  virtual void OnDownloaded(const engine::SpriteRef& sprite) = 0;
  virtual std::shared_ptr<ILoadCallbackListener> GetNext() const = 0;
  virtual void SetNext(std::shared_ptr<ILoadCallbackListener> next) = 0;
  // The chain without its first listener of `target` (identity), which may be this node.
  virtual std::shared_ptr<ILoadCallbackListener> RemoveListenerByTarget(const void* target) = 0;
};

template <class T>
class LoadCallback final : public ILoadCallbackListener,
                           public std::enable_shared_from_this<LoadCallback<T>> {
 public:
  using Callback = std::function<void(T* target, const engine::SpriteRef& sprite)>;
  LoadCallback(T* target, Callback callback) : target(target), callback(std::move(callback)) {}

  void OnDownloaded(const engine::SpriteRef& sprite) override {
    if (callback) callback(target, sprite);
    if (Next) Next->OnDownloaded(sprite);
  }
  std::shared_ptr<ILoadCallbackListener> GetNext() const override { return Next; }
  void SetNext(std::shared_ptr<ILoadCallbackListener> next) override { Next = std::move(next); }
  std::shared_ptr<ILoadCallbackListener> RemoveListenerByTarget(const void* other) override {
    if (static_cast<const void*>(target) == other) return Next;
    if (Next) Next = Next->RemoveListenerByTarget(other);
    return this->shared_from_this();
  }

  T* target;
  Callback callback;
  std::shared_ptr<ILoadCallbackListener> Next;
};

class ImageDownloader : public engine::Behaviour<ImageDownloader> {
 public:
  // Texture prefix of the sprites this downloader makes: "downloaded:<key>".
  static constexpr const char* kTexturePrefix = "downloaded:";

  // The persistent "ImageDownloader" object's component, created on first use.
  static ImageDownloader* Instance();

  // Into a UI image: sets its sprite and, when `resize`, sizes it to the picture.
  static void Load(engine::Image* image, const std::string& url, bool resize);
  static void Load(engine::Image* image, const std::string& url, float width, float height);
  // General form: `callback(target, sprite)` gets the sprite, or null when the load failed.
  template <class T>
  static void Load(T* target, const std::string& url, typename LoadCallback<T>::Callback callback) {
    if (url.empty()) return;
    Instance()->Enqueue(url, std::make_shared<LoadCallback<T>>(target, std::move(callback)));
  }

  static void Cancel(const std::string& url, const void* target);
  static void Cancel(const std::string& url);
  static void CancelAll();
  static void Release(const std::string& url);
  static void ReleaseAll();

  // The cache key of an address: lowercase MD5 hex of its UTF-8 bytes.
  static std::string Key(const std::string& url);
  // Pixels behind a sprite this downloader made (for the renderer); null when released.
  static std::shared_ptr<const engine::DecodedImage> Texture(const std::string& key);
  // Folder of the disk cache; defaults to "image_cache" in the data folder. Waits for cache
  // writes still under way, so once it returns nothing more is written to the old folder.
  static void SetCacheDirectory(std::string directory);
  static std::string CacheDirectory();
  static std::string CachePath(const std::string& url);

  bool IsPending(const std::string& url) const;
  bool IsCached(const std::string& url) const;

 private:
  void Enqueue(const std::string& url, std::shared_ptr<ILoadCallbackListener> listener);
  void LoadRoutine(const std::string& url, const std::string& key);
  void FromDisk(const std::string& url, const std::string& key, const std::string& path);
  void FromNetwork(const std::string& url, const std::string& key);
  engine::SpriteRef Store(const std::string& key, std::shared_ptr<engine::DecodedImage> texture);
  void DispatchCompleted(const std::string& key, const engine::SpriteRef& sprite);

  std::map<std::string, std::shared_ptr<ILoadCallbackListener>> mCallback;
  std::map<std::string, std::shared_ptr<engine::DecodedImage>> mTexture2DCache;
};
