// Holds one reference to an interface of the plug-in boundary. The contract
// hands references over (RegisterPlugin, QueryInterface), so the pointer is
// made either by adopting such a reference or by sharing one, never by a
// constructor that leaves the reader guessing which.
#pragma once

#include <cstddef>
#include <utility>

#include "common/PluginInterfaces.h"

namespace mirvanel {

template <class T>
class ComPtr {
public:
  ComPtr() noexcept = default;
  ComPtr(std::nullptr_t) noexcept {}

  // Takes over a reference the caller was handed; adds none.
  static ComPtr Adopt(T* p) noexcept {
    ComPtr r;
    r.p_ = p;
    return r;
  }
  // Adds a reference of its own.
  static ComPtr Share(T* p) noexcept {
    if (p) p->AddRef();
    return Adopt(p);
  }

  ComPtr(const ComPtr& o) noexcept : p_(o.p_) {
    if (p_) p_->AddRef();
  }
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ComPtr& operator=(ComPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~ComPtr() { reset(); }

  T* get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }

  void reset() noexcept {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  // Hands the reference to the caller.
  [[nodiscard]] T* detach() noexcept { return std::exchange(p_, nullptr); }
  // For out arguments that receive a reference (RegisterPlugin, QueryInterface).
  T** put() noexcept {
    reset();
    return &p_;
  }

  // The object's interface U when it answers U::IID, else null.
  template <class U>
  ComPtr<U> query() const noexcept {
    void* out = nullptr;
    if (!p_ || p_->QueryInterface(U::IID, &out) != 0 || !out) return {};
    return ComPtr<U>::Adopt(static_cast<U*>(out));
  }

  friend bool operator==(const ComPtr& a, const ComPtr& b) noexcept { return a.p_ == b.p_; }

private:
  T* p_ = nullptr;
};

}  // namespace mirvanel
