/*
 * Maps window handles to their SDL windows in one process-wide table, written by registration and
 * read by lookup under a shared mutex; it holds plain pointers and never destroys a window.
 */
#include "platform/sdl/sdl_window.h"

#include <mutex>
#include <unordered_map>

#include "platform/sdl/sdl_window_registry.h"

namespace platform::sdl {
namespace {

std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}

// Hold RegistryLock() while using the map or an iterator into it.
std::unordered_map<HWND, SDL_Window*>& Registry() {
  static std::unordered_map<HWND, SDL_Window*> registry;
  return registry;
}

}  // namespace

SDL_Window* GetSdlWindow(HWND hwnd) {
  if (hwnd == nullptr) return nullptr;
  std::lock_guard<std::mutex> guard(RegistryLock());
  auto it = Registry().find(hwnd);
  return it == Registry().end() ? nullptr : it->second;
}

void RegisterSdlWindow(HWND hwnd, SDL_Window* window) {
  std::lock_guard<std::mutex> guard(RegistryLock());
  if (window == nullptr) {
    // Forgetting a handle that was never recorded does nothing.
    Registry().erase(hwnd);
  } else {
    // Recording a handle again replaces its earlier window.
    Registry()[hwnd] = window;
  }
}

}  // namespace platform::sdl
