// Waits for a file to change, for write --watch. Editors save in two ways:
// writing the file in place, or writing a new file and renaming it over the
// old one; a watch on the file's folder sees both, and a file that is
// created anew. One implementation per platform, in platform/linux and
// platform/win32.
#pragma once

#include "base/result.h"

#include <atomic>
#include <memory>
#include <string>

// FolderGone: the file's folder was removed or moved away (make clean); told
// once, and the watch goes on, looking for the folder to come back.
enum class WatchResult { Changed, TimedOut, Interrupted, Failed, FolderGone };

class FileWatch {
  public:
    virtual ~FileWatch() = default;
    // Until the file may have changed since the last call (or since the
    // watch began), a stop is asked for (stop not 0: CatchInterrupt's
    // flag), or timeoutMs pass (negative: no limit).
    // Changes that come in a burst, as a save writes piece by piece, end
    // the wait together once the file has been quiet for a moment.
    virtual WatchResult Wait(const std::atomic<int> &stop, int timeoutMs) = 0;
};

// Starts watching path's folder for path; for a link, the folder it leads to as well.
Result<std::unique_ptr<FileWatch>> WatchFile(const std::string &path);
