// The command's file in-process, where a child process cannot show it: a
// failed allocation while loading is said as such, and the stop flag ends a
// load that would not end by itself, and the reading of a record file that
// read --file-offset merges into.
#include "cli/command_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

TEST(CommandFileTest, AStopEndsTheReadingOfTheFileReadMergesInto) {
    const std::string path =
        (std::filesystem::temp_directory_path() / "x2816_command_file_test.hex").string();
    std::ofstream(path) << ":040000001122334452\n:00000001FF\n";
    ToolOptions options;
    options.command = ToolCommand::Read;
    options.file = path;
    options.format = ImageFormat::IntelHex;
    options.fileOffsetGiven = true;
    options.length = 0x800;
    for (const int signal : {0, 2}) {
        const std::atomic<int> stop{signal};
        const Result<ReadTarget> target = PrepareReadTarget(options, &stop);
        ASSERT_TRUE(target.Ok()) << target.Error();
        EXPECT_TRUE(target->merge);
        EXPECT_EQ(signal != 0, target->stopped);
    }
    std::filesystem::remove(path);
}

} // namespace
