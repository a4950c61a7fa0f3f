// An exclusive hold on a file for a run, against every other process that asks
// for one on the same file: two tools on one simulated chip file would each
// save their own copy at the end and lose the other's bytes. One
// implementation per platform (platform/linux, platform/win32).
#pragma once

#include "base/result.h"
#include "base/unique_handle.h"

#include <memory>
#include <string>

class FileLock {
  public:
    virtual ~FileLock() = default; // lets the file go
};

// A lock that lasts while its handle is open: closing it lets the lock go.
template <class Traits> class HandleLock final : public FileLock {
  public:
    explicit HandleLock(typename Traits::Type h) : handle_(h) {}

  private:
    UniqueHandle<Traits> handle_;
};

// Why LockFile failed: the caller says "in use" in words of its own.
struct LockFailure {
    bool inUse = false; // another process holds the file
    std::string message;
};

// Holds the existing file at path until the lock is destroyed. Fails when
// another process holds it, or when it cannot be opened.
Result<std::unique_ptr<FileLock>, LockFailure> LockFile(const std::string &path);
