/*
 * Gives each object an id from an atomic counter, so objects made on different threads never share
 * one, and a token its destructor marks dead.
 */
#include "engine/core/object.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<int64_t> g_nextInstanceId{1};
}

Object::Object() : Object(std::string()) {}

Object::Object(std::string name)
    : name_(std::move(name)),
      instanceId_(g_nextInstanceId.fetch_add(1, std::memory_order_relaxed)),
      token_(std::make_shared<detail::LifeToken>()) {}

Object::Object(const Object& other) : Object(other.name_) {}

Object::~Object() { token_->alive = false; }

}  // namespace engine
