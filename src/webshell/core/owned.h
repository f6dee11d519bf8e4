// The one owner of a C library's handle: it releases the handle with the
// library's own call when it goes out of scope, on every path. Each library
// gets a one-line alias, e.g. Owned<BIO*, BIO_free_all> or Owned<int, close, -1>.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

namespace webshell {

template <class Handle, auto Release, Handle Empty = Handle{}>
class Owned {
  public:
    Owned() = default;
    Owned(std::nullptr_t)
        requires std::is_pointer_v<Handle>
    {}
    explicit Owned(Handle handle) : handle_(handle) {}
    Owned(Owned&& other) noexcept : handle_(other.release()) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() { reset(); }

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != Empty; }

    auto operator->() const
        requires std::is_pointer_v<Handle>
    {
        return handle_;
    }
    auto& operator*() const
        requires(std::is_pointer_v<Handle> && !std::is_void_v<std::remove_pointer_t<Handle>>)
    {
        return *handle_;
    }

    // Hands the handle over to shared owners; the last of them releases it.
    std::shared_ptr<std::remove_pointer_t<Handle>> share() &&
        requires std::is_pointer_v<Handle>
    {
        const Handle handle = release();
        if (handle == Empty) return nullptr;
        return {handle, [](Handle shared) { static_cast<void>(Release(shared)); }};
    }

    // Gives the handle up to a new owner.
    Handle release() { return std::exchange(handle_, Empty); }

    void reset(Handle handle = Empty) {
        const Handle old = std::exchange(handle_, handle);
        if (old != Empty) static_cast<void>(Release(old));
    }

    friend bool operator==(const Owned& owned, std::nullptr_t)
        requires std::is_pointer_v<Handle>
    {
        return owned.handle_ == nullptr;
    }

  private:
    Handle handle_ = Empty;
};

}  // namespace webshell
