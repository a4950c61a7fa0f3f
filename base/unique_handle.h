// A system handle closed on every way out, one template for each kind
// (platform/win32/win32_handle.h: a HANDLE; platform/linux: a descriptor).
// Traits give the type, the value that holds nothing, and the close, which
// answers false when it failed (a write the system held back).
#pragma once

template <class Traits> class UniqueHandle {
  public:
    using Type = typename Traits::Type;

    explicit UniqueHandle(Type h = Traits::Invalid()) : h_(h) {}
    ~UniqueHandle() { Close(); }
    UniqueHandle(const UniqueHandle &) = delete;
    UniqueHandle &operator=(const UniqueHandle &) = delete;

    bool Valid() const { return h_ != Traits::Invalid(); }
    Type Get() const { return h_; }
    // Closes the one held, then holds h.
    void Reset(Type h) {
        Close();
        h_ = h;
    }
    // Closes it now; closing one that holds nothing succeeds.
    bool Close() {
        const bool closed = !Valid() || Traits::Close(h_);
        h_ = Traits::Invalid();
        return closed;
    }

  private:
    Type h_;
};
