// A file made read-only for the length of a test, in a way that holds where
// the tests run. On Windows, and under Wine for an ordinary user, the
// read-only attribute is enough. Wine keeps that attribute as the Unix write
// permission, which does not stop root; there the file is also made immutable
// (chattr +i, run from Wine as a Unix program), and mutable again at the end,
// or the build folder could not be removed.
#pragma once

#include <windows.h>

#include <string>

class ReadOnlyFile {
  public:
    // The file must exist.
    explicit ReadOnlyFile(std::wstring path);
    // Writable and deletable again.
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

    // True when the file now refuses to open for writing; otherwise Problem()
    // says why it could not be made so here.
    bool Holds() const { return problem_.empty(); }
    const std::string &Problem() const { return problem_; }

  private:
    bool RunChattr(const char *flag) const;

    std::wstring path_;
    std::string unixPath_; // set once the immutable flag may have been set
    bool attributeSet_ = false;
    std::string problem_;
};
