// A test's own folder for runs over the fake device, emptied when the test
// starts and left afterwards to look at, and the environment that preloads the
// fake with its files in that folder.
#pragma once

#include <string>
#include <vector>

// The ppdev adapter's words for a port another driver holds.
constexpr const char *PORT_BUSY_TEXT =
    "busy, in use by another program (e.g. the lp printer driver: rmmod lp)";

class FakeRunFolder {
  public:
    FakeRunFolder(); // named for the running test, under the build's run folder

    std::string Path(const std::string &name) const { return path_ + "/" + name; }
    // LD_PRELOAD with the fake's log, trace and chip here: "log", "trace", "chip".
    std::vector<std::string> PreloadEnvironment() const;
    // Removes one file, so the next run starts its log or trace afresh.
    void Remove(const std::string &name) const;

  private:
    std::string path_;
};
