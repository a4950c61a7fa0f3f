// The command's file in-process, where a child process cannot show it: a
// failed allocation while loading is said as such, and the stop flag ends a
// load that would not end by itself.
#include "cli/command_file.h"

#include <gtest/gtest.h>

#include <istream>
#include <new>
#include <streambuf>

namespace {

// Fails as the system does when memory runs out; or, endless, never runs out
// of blank lines.
class FailingBuffer final : public std::streambuf {
  public:
    FailingBuffer(bool endless, std::atomic<int> *stop) : endless_(endless), stop_(stop) {}

  protected:
    std::streamsize xsgetn(char *s, std::streamsize n) override {
        if (!endless_)
            throw std::bad_alloc();
        std::fill(s, s + n, '\n');
        if ((given_ += n) > (1 << 20))
            *stop_ = 2; // as SIGINT's handler does
        return n;
    }

  private:
    bool endless_;
    std::atomic<int> *stop_;
    std::streamsize given_ = 0;
};

TEST(CommandFileTest, AFailedAllocationIsSaidAndAStopEndsTheLoad) {
    for (const ImageFormat format : {ImageFormat::Raw, ImageFormat::IntelHex}) {
        ToolOptions options;
        options.command = ToolCommand::Checksum;
        options.file = STDIO_FILE;
        options.format = format;
        options.length = 0x800;
        std::atomic<int> stop{0};
        FailingBuffer noMemory(false, &stop);
        std::istream in(&noMemory);
        const Result<LoadedImage> failed = LoadCommandFile(options, in, &stop);
        ASSERT_FALSE(failed.Ok());
        EXPECT_EQ("stdin: not enough memory", failed.Error());

        FailingBuffer endless(true, &stop);
        std::istream lines(&endless);
        const Result<LoadedImage> stopped = LoadCommandFile(options, lines, &stop);
        ASSERT_TRUE(stopped.Ok()) << stopped.Error();
        EXPECT_TRUE(stopped->stopped);
    }
}

} // namespace
