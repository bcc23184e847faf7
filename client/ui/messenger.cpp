/*
 * Keeps handlers in one static map from key to list, in registration order, and runs those whose
 * parameter types fit the arguments sent. Sending walks the list at once, while posting queues the
 * same send on the main thread.
 */
#include "client/ui/messenger.h"

#include "engine/core/main_thread.h"

#include <algorithm>

std::map<std::string, std::vector<Messenger::Handler>>& Messenger::Events() {
  static std::map<std::string, std::vector<Handler>> events;
  return events;
}

void Messenger::Add(const std::string& key, Handler handler) {
  auto& list = Events()[key];
  for (const auto& h : list) {
    // Registering the same target and method twice under a key still gives one call per send.
    if (h.SameAs(handler)) return;
  }
  list.push_back(std::move(handler));
}

void Messenger::Remove(const std::string& key, const Handler& handler) {
  auto& events = Events();
  auto it = events.find(key);
  if (it == events.end()) return;
  auto& list = it->second;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const Handler& h) { return h.SameAs(handler); }),
             list.end());
  // HasKey tests only for the map entry, so an emptied list must go with its last handler.
  if (list.empty()) events.erase(it);
}

void Messenger::UnRegister(const std::string& key) { Events().erase(key); }

void Messenger::UnRegisterAll() { Events().clear(); }

bool Messenger::HasKey(const std::string& key) { return Events().count(key) != 0; }

std::size_t Messenger::HandlerCount(const std::string& key) {
  auto& events = Events();
  auto it = events.find(key);
  return it == events.end() ? 0 : it->second.size();
}

void Messenger::SendArgs(const std::string& key, const Args& args) {
  auto& events = Events();
  auto it = events.find(key);
  if (it == events.end()) return;
  // Delivery walks a copy: a handler that registers or unregisters under the same key must
  // not invalidate the walk (or free the handler that is running).
  const std::vector<Handler> handlers = it->second;
  for (const auto& h : handlers) {
    if (h.target == nullptr) continue;
    // Asked just before each call, since an earlier handler in this walk may have destroyed the
    // target.
    if (h.alive && !h.alive()) continue;
    if (h.params.size() != args.size()) continue;
    bool match = true;
    for (std::size_t i = 0; i < args.size() && match; ++i) {
      // Exact equality here is what lets the any_cast in Call succeed.
      match = h.params[i] == std::type_index(args[i].type());
    }
    if (!match) continue;
    h.invoke(args);
  }
}

void Messenger::PostArgs(const std::string& key, Args args) {
  // The closure owns key and arguments; handlers are looked up when it runs, not when it is
  // posted.
  engine::MainThread::Post([key, args = std::move(args)]() { SendArgs(key, args); });
}
