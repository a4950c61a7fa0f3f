// The real x2816 reading its FILE through a pipe, end to end on -p sim:chip.bin:
// stdin and a pipe named as a file (as <(...) names one) are read once, as
// streams, so a record file that repeats addresses is taken, and the
// messages say what the input lacked; and read --file-offset merging the
// block into an existing record file that it reads as a stream.
#include "tests/cli/tool_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace {

// A FIFO of the folder, written from a thread of the test: the tool's stdin,
// or its FILE when args name in.fifo (a pipe that cannot seek, as <(...) is).
ToolResult RunFed(ToolFolder &folder, const std::vector<std::string> &args,
                  const std::string &input) {
    const std::string fifo = folder.Path("in.fifo");
    EXPECT_EQ(0, mkfifo(fifo.c_str(), 0600));
    std::thread feeder([&] {
        const int fd = open(fifo.c_str(), O_WRONLY); // once the tool opens it
        for (size_t done = 0; fd >= 0 && done < input.size();) {
            const ssize_t n = write(fd, input.data() + done, input.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        if (fd >= 0)
            close(fd);
    });
    std::vector<std::string> all{"-p", "sim:chip.bin"};
    all.insert(all.end(), args.begin(), args.end());
    const bool named = std::find(args.begin(), args.end(), "in.fifo") != args.end();
    ToolResult r = folder.Run(all, {}, {named ? "/dev/null" : fifo, ""});
    feeder.join();
    std::remove(fifo.c_str());
    return r;
}

TEST(X2816InputTest, StdinAndPipesAreReadOnceAsStreams) {
    const std::string block = ":040000001122334452\n";
    const std::string end = ":00000001FF\n";
    const struct {
        const char *what;
        std::vector<std::string> args;
        std::string input;
        int exitCode;
        std::string out, err;
    } cases[] = {
        {"empty stdin, raw",
         {"verify", "-"},
         "",
         3,
         "",
         "x2816: the block needs 2048 bytes from offset 0x0 of stdin, and stdin had none\n"},
        {"a short stdin, raw",
         {"checksum", "-", "--length", "16"},
         "0123456789",
         3,
         "",
         "x2816: stdin is 10 bytes; the block needs 16 bytes from offset 0x0, a file of at least "
         "16 bytes (or give --length)\n"},
        {"a raw pipe named as a file, as <(...) names one",
         {"checksum", "in.fifo", "--length", "4"},
         "\x01\x02\x03\x04 and more",
         0,
         "sum16 0x000A crc32 0xB63CFBCD\n",
         "checksum of 4 bytes of in.fifo\n"},
        {"records from a pipe that repeat addresses with the same bytes",
         {"checksum", "in.fifo", "-f", "ihex"},
         block + block + end,
         0,
         "sum16 0x00AA crc32 0x77F29DD1\n",
         "checksum of 4 bytes of in.fifo (4 of the image's bytes in the block, 0 outside it)\n"},
        {"a repeat in the block with another byte",
         {"checksum", "-", "-f", "ihex"},
         block + ":0100020055A8\n" + end,
         3,
         "",
         "x2816: stdin:2: address 00000002 already holds 33, this record gives 55\n"},
        {"a repeat outside the block with another byte is none of the block's",
         {"checksum", "-", "-f", "ihex", "--length", "4"},
         block + ":010010006689\n:010010007778\n" + end,
         0,
         "sum16 0x00AA crc32 0x77F29DD1\n",
         "checksum of 4 bytes of stdin (4 of the image's bytes in the block, 1 outside it)\n"},
    };
    for (const auto &c : cases) {
        ToolFolder folder;
        const ToolResult r = RunFed(folder, c.args, c.input);
        EXPECT_EQ(c.exitCode, r.exitCode) << c.what << ": " << r.err;
        EXPECT_EQ(c.out, r.out) << c.what;
        EXPECT_EQ(c.err, r.err) << c.what;
        EXPECT_EQ(std::vector<std::string>{}, folder.Names())
            << c.what << ": the port never opened";
    }
}

TEST(X2816InputTest, ReadMergesTheBlockIntoAnExistingRecordFileReadAsAStream) {
    const struct {
        const char *what;
        std::string name, before;
        std::vector<std::string> args; // after read NAME
        int exitCode;
        std::string err, after;
    } cases[] = {
        {"in address order, the block past 0xFFFF: every record becomes S2",
         "old.s19",
         "S1050010AABB85\nS9030000FC\n",
         {"--file-offset", "0x10000", "--length", "2"},
         0,
         "",
         "S00800007832383136AE\nS206000010AABB84\nS206010000FFFFFA\nS5030002FA\nS804000000FB\n"},
        {"out of order, a byte outside the block given twice: refused before the port opens",
         "old.hex",
         ":010100007787\n:0480000011223344D2\n:010100007886\n:00000001FF\n",
         {"--file-offset", "0x8000", "--length", "2"},
         3,
         "x2816: old.hex:3: address 00000100 already holds 77, this record gives 78; old.hex left "
         "as it was\n",
         ":010100007787\n:0480000011223344D2\n:010100007886\n:00000001FF\n"},
    };
    for (const auto &c : cases) {
        ToolFolder folder;
        folder.Write(c.name, Bytes(c.before.begin(), c.before.end()));
        std::vector<std::string> args{"-q", "-p", "sim:chip.bin", "read", c.name};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolResult r = folder.Run(args);
        EXPECT_EQ(c.exitCode, r.exitCode) << c.what << ": " << r.err;
        EXPECT_EQ(c.err, r.err) << c.what;
        const Bytes after = folder.Read(c.name);
        EXPECT_EQ(c.after, std::string(after.begin(), after.end())) << c.what;
        EXPECT_EQ(c.exitCode == 0, folder.Exists("chip.bin")) << c.what << ": the port opened";
    }
}

} // namespace
