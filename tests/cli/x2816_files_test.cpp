// The real x2816 and the files around it, end to end on -p sim:chip.bin: what
// read does to what stands at its target (a file with its mode and owner, a
// link, a device, a pipe, a read-only file, a folder), its temporary file,
// stdin and stdout as "-", and a record file patched at --file-offset.
#include "tests/cli/tool_process.h"
#include "tests/support/row_name.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

namespace {

// The chip's size in bytes. A read without --length covers all 2048 of them, which is the number
// in the expected messages below.
constexpr size_t CHIP = 0x800;

// Each byte is i * mul + add cut to its low 8 bits. With an odd factor, as both callers here use,
// any 256 neighbouring bytes are all different, so a block that lands at a wrong offset shows in a
// comparison.
Bytes Pattern(size_t size, unsigned mul, unsigned add) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<uint8_t>(i * mul + add);
    return b;
}

// Starts 01 06 0B 10, and at 0x7F0 it holds B1, since 2032 * 5 + 1 is 0x27B1. The record texts
// expected below spell these bytes out, so a change of the pattern means working out those lines
// and their checksums again.
const Bytes CHIP_BYTES = Pattern(CHIP, 5, 1);
// 100 bytes with another step than the chip's: a target left alone, replaced or half written
// differs in length as well as in content.
const Bytes OLD = Pattern(100, 3, 9); // what stood at the target before

// Turns text into bytes one for one, so a record file or the child's captured stdout can be
// compared with what Read returns.
Bytes Of(const std::string &text) {
    return Bytes(text.begin(), text.end());
}

// Looks at the link itself, not at what it leads to, which lets the rows tell a kept link from a
// replaced one. When the path is missing the struct stays zero: no type test holds then, but the
// owner reads as 0, so a check for root's uid needs another check beside it.
struct stat Lstat(const std::string &path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st;
}

// The path is relative and the tool runs inside its ToolFolder, so every test gets a chip file of
// its own.
const std::vector<std::string> SIM{"-p", "sim:chip.bin"};

std::vector<std::string> Sim(std::vector<std::string> args) {
    args.insert(args.begin(), SIM.begin(), SIM.end());
    return args;
}

// The text stored in the link, not resolved; empty when the path is no link or is missing.
// readlink writes no terminating zero, so the length comes from its result. A target beyond 255
// characters would come back cut.
std::string ReadLink(const std::string &path) {
    char target[256] = {};
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    return n < 0 ? std::string() : std::string(target, static_cast<size_t>(n));
}

// Sets or clears a file's append-only attribute (chattr +a): false when
// refused, for want of root or by a file system without it.
bool SetAppendOnly(const std::string &path, bool on) {
    // O_NONBLOCK keeps the open from hanging should the path be a pipe without a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    // The present flags are read first because the set call replaces the whole word: only the
    // append bit may change. When reading fails, the && below skips the set call, so flags built
    // from 0 are not written.
    bool set = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
    set = set && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return set;
}

// One target of read, what stood there, and what must be there afterwards.
struct TargetRow {
    const char *name;
    // Set for rows that change an owner, make a device node or set the append-only attribute;
    // without root the test skips them.
    bool needsRoot;
    // Prepares the target after chip.bin is written and before the tool starts. It returns void so
    // that ASSERT_ macros can be used in it; a failed one leaves the lambda, not the test, which
    // still runs the tool.
    std::function<void(const ToolFolder &)> before;
    std::vector<std::string> args; // after -p sim:chip.bin
    int exitCode;
    // The whole of stderr, compared exactly. MaskTimes puts T where the elapsed time stood, so the
    // text does not depend on the machine's speed.
    std::string err; // times masked
    std::function<void(const ToolFolder &)> check;
    // In any order: the test adds chip.bin and sorts the list before it compares. A name too many
    // is as much a failure as one missing, which is how a leftover temporary file is caught.
    std::vector<std::string> names; // the folder afterwards, besides chip.bin
};

// Builds the table when GoogleTest registers the tests, before any of them runs. The lambdas wait
// until the test calls them with its folder; the append-only probe at the end is the one part that
// touches the disk here.
std::vector<TargetRow> TargetRows() {
    const std::string readInto = "read 2048 bytes at 0x000 into ";
    std::vector<TargetRow> rows = {
        {"a 600 file stays 600, a 755 one 755",
         false,
         [](const ToolFolder &f) {
             f.Write("private.bin", OLD);
             // An explicit chmod, because the mode of a freshly written file depends on the umask
             // of whoever runs the tests.
             chmod(f.Path("private.bin").c_str(), 0600);
         },
         {"read", "private.bin"},
         0,
         readInto + "private.bin in T\n",
         [](const ToolFolder &f) {
             EXPECT_EQ(CHIP_BYTES, f.Read("private.bin"));
             // 07777 drops the file type from st_mode and keeps the permission bits along with
             // set-user-ID, set-group-ID and sticky, so a stray special bit would fail the row
             // too.
             EXPECT_EQ(0600u, Lstat(f.Path("private.bin")).st_mode & 07777);
         },
         {"private.bin"}},
        {"a 755 file stays 755",
         false,
         [](const ToolFolder &f) {
             f.Write("run.bin", OLD);
             chmod(f.Path("run.bin").c_str(), 0755);
         },
         {"read", "run.bin"},
         0,
         readInto + "run.bin in T\n",
         [](const ToolFolder &f) {
             EXPECT_EQ(CHIP_BYTES, f.Read("run.bin"));
             EXPECT_EQ(0755u, Lstat(f.Path("run.bin")).st_mode & 07777);
         },
         {"run.bin"}},
        {"a file of another user stays theirs",
         true,
         [](const ToolFolder &f) {
             f.Write("theirs.bin", OLD);
             const passwd *nobody = getpwnam("nobody");
             ASSERT_TRUE(nobody);
             // Giving a file to another user takes root, hence needsRoot. A new file renamed into
             // place would belong to root unless the tool hands it over, so owner and group are
             // both checked afterwards.
             ASSERT_EQ(0, chown(f.Path("theirs.bin").c_str(), nobody->pw_uid, nobody->pw_gid));
         },
         {"read", "theirs.bin"},
         0,
         readInto + "theirs.bin in T\n",
         [](const ToolFolder &f) {
             EXPECT_EQ(CHIP_BYTES, f.Read("theirs.bin"));
             EXPECT_EQ(getpwnam("nobody")->pw_uid, Lstat(f.Path("theirs.bin")).st_uid);
             EXPECT_EQ(getpwnam("nobody")->pw_gid, Lstat(f.Path("theirs.bin")).st_gid);
         },
         {"theirs.bin"}},
        {"a new file takes the umask's mode",
         false,
         [](const ToolFolder &) {},
         {"read", "new.bin"},
         0,
         readInto + "new.bin in T\n",
         [](const ToolFolder &f) {
             // The umask can be read only by setting it, so it is set to 0 and put back at once.
             // The child inherits the same mask: with 022 the new file must be 0666 & ~022 = 0644.
             const mode_t mask = umask(0);
             umask(mask);
             EXPECT_EQ(0666u & ~mask, Lstat(f.Path("new.bin")).st_mode & 07777);
         },
         {"new.bin"}},
        {"a read-only file is refused and left as it was, even for root",
         false,
         [](const ToolFolder &f) {
             f.Write("ro.bin", OLD);
             // Root may open a 0444 file for writing, and a rename asks for no write permission on
             // the file it replaces. The refusal therefore has to come from the tool looking at
             // the mode bits.
             chmod(f.Path("ro.bin").c_str(), 0444);
         },
         {"read", "ro.bin"},
         3,
         "x2816: ro.bin is read-only: left as it was\n",
         [](const ToolFolder &f) { EXPECT_EQ(OLD, f.Read("ro.bin")); },
         {"ro.bin"}},
        {"a read-only file is refused for a block in place too",
         false,
         [](const ToolFolder &f) {
             // The block would end at 4 + 8 = 12, well inside the 100 old bytes, so the file's
             // size gives no reason to refuse: the mode alone must.
             f.Write("ro.bin", OLD);
             chmod(f.Path("ro.bin").c_str(), 0444);
         },
         {"read", "ro.bin", "--file-offset", "4", "--length", "8"},
         3,
         "x2816: ro.bin is read-only: left as it was\n",
         [](const ToolFolder &f) { EXPECT_EQ(OLD, f.Read("ro.bin")); },
         {"ro.bin"}},
        {"a link to a file in another folder stays a link; the file there is replaced",
         false,
         [](const ToolFolder &f) {
             mkdir(f.Path("sub").c_str(), 0755);
             f.Write("sub/real.bin", OLD);
             // A relative target is resolved from the folder the link is in, so this leads to the
             // real file wherever the test's folder lies.
             EXPECT_EQ(0, symlink("sub/real.bin", f.Path("link.bin").c_str()))
                 << std::strerror(errno);
         },
         {"read", "link.bin"},
         0,
         readInto + "link.bin in T\n",
         [](const ToolFolder &f) {
             // A rename onto the link's own name would turn link.bin into a plain file and leave
             // sub/real.bin with its old bytes. Type, link text and content are checked so that
             // neither half can go wrong unseen.
             EXPECT_TRUE(S_ISLNK(Lstat(f.Path("link.bin")).st_mode));
             EXPECT_EQ("sub/real.bin", ReadLink(f.Path("link.bin")));
             EXPECT_EQ(CHIP_BYTES, f.Read("sub/real.bin"));
             // nothing left beside the real file either
             EXPECT_EQ(1u, std::distance(std::filesystem::directory_iterator(f.Path("sub")),
                                         std::filesystem::directory_iterator()));
         },
         {"link.bin", "sub"}},
        {"a link to a file not there yet makes that file",
         false,
         [](const ToolFolder &f) {
             // symlink does not ask whether its target exists. Read has to follow the link to the
             // name made.bin and create the file there, with the link kept.
             EXPECT_EQ(0, symlink("made.bin", f.Path("ahead.bin").c_str())) << std::strerror(errno);
         },
         {"read", "ahead.bin"},
         0,
         readInto + "ahead.bin in T\n",
         [](const ToolFolder &f) {
             EXPECT_TRUE(S_ISLNK(Lstat(f.Path("ahead.bin")).st_mode));
             EXPECT_EQ(CHIP_BYTES, f.Read("made.bin"));
         },
         {"ahead.bin", "made.bin"}},
        {"a device node is written, not replaced",
         true,
         [](const ToolFolder &f) {
             // Character device 1,3 is Linux's null device: it takes the 2048 bytes and gives none
             // back. So the check can look only at the node's type, which a rename over it would
             // have changed to a regular file.
             ASSERT_EQ(0, mknod(f.Path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)));
         },
         {"read", "null"},
         0,
         readInto + "null in T\n",
         [](const ToolFolder &f) { EXPECT_TRUE(S_ISCHR(Lstat(f.Path("null")).st_mode)); },
         {"null"}},
        // A node of the test's own, never the machine's /dev/null: a tool that got
        // this wrong would replace the device it points at.
        {"a link to a device in another folder stays a link to it",
         true,
         [](const ToolFolder &f) {
             mkdir(f.Path("dev").c_str(), 0755);
             ASSERT_EQ(0, mknod(f.Path("dev/null").c_str(), S_IFCHR | 0666, makedev(1, 3)));
             // The target is an absolute path here, unlike in the rows for files, and the link
             // must still hold exactly that text after the run.
             EXPECT_EQ(0, symlink(f.Path("dev/null").c_str(), f.Path("devnull").c_str()))
                 << std::strerror(errno);
         },
         {"read", "devnull"},
         0,
         readInto + "devnull in T\n",
         [](const ToolFolder &f) {
             EXPECT_EQ(f.Path("dev/null"), ReadLink(f.Path("devnull")));
             EXPECT_TRUE(S_ISCHR(Lstat(f.Path("dev/null")).st_mode));
             EXPECT_EQ(1u, std::distance(std::filesystem::directory_iterator(f.Path("dev")),
                                         std::filesystem::directory_iterator()));
         },
         {"devnull", "dev"}},
        {"a link at the old fixed temporary name leads nowhere",
         false,
         [](const ToolFolder &f) {
             f.Write("victim.txt", OLD);
             // A tool that opened its temporary file under this predictable name would follow the
             // link and overwrite victim.txt. The check wants the victim's old bytes, and the
             // names list wants the link still there.
             EXPECT_EQ(0, symlink("victim.txt", f.Path("out.bin.x2816-part").c_str()))
                 << std::strerror(errno);
         },
         {"read", "out.bin"},
         0,
         readInto + "out.bin in T\n",
         [](const ToolFolder &f) {
             EXPECT_EQ(OLD, f.Read("victim.txt"));
             EXPECT_EQ(CHIP_BYTES, f.Read("out.bin"));
         },
         {"out.bin", "out.bin.x2816-part", "victim.txt"}},
        {"a name of 255 characters, the file system's limit",
         false,
         [](const ToolFolder &) {},
         {"read", std::string(251, 'n') + ".bin"},
         0,
         readInto + std::string(251, 'n') + ".bin in T\n",
         [](const ToolFolder &f) { EXPECT_EQ(CHIP_BYTES, f.Read(std::string(251, 'n') + ".bin")); },
         {std::string(251, 'n') + ".bin"}},
        {"a folder that does not exist",
         false,
         [](const ToolFolder &) {},
         {"read", "no/such/dir.bin"},
         3,
         "x2816: cannot create a temporary file in no/such for no/such/dir.bin: No such file or "
         "directory\n",
         [](const ToolFolder &) {},
         {}},
    };
    // No file can be renamed over it: the temporary file goes again.
    TargetRow appendOnly{"an append-only file, which no rename may replace, is left as it was",
                         true,
                         [](const ToolFolder &f) {
                             f.Write("log.bin", OLD);
                             // The kernel refuses to rename over an append-only file with EPERM,
                             // even for root, which is the message the row expects. Setting the
                             // attribute takes root and a file system that has it.
                             ASSERT_TRUE(SetAppendOnly(f.Path("log.bin"), true));
                         },
                         {"read", "log.bin"},
                         3,
                         "x2816: cannot put the new log.bin in place: Operation not permitted\n",
                         [](const ToolFolder &f) {
                             // The attribute comes off before the content check and before the
                             // folder is removed, since an append-only file cannot be deleted.
                             EXPECT_TRUE(SetAppendOnly(f.Path("log.bin"), false)); // removable
                             EXPECT_EQ(OLD, f.Read("log.bin"));
                         },
                         {"log.bin"}};
    // Finds out whether the file system takes the attribute, by setting and clearing it on a
    // scratch file; clearing also lets the scratch folder be removed.
    ToolFolder probe;
    probe.Write("probe", OLD);
    // Without root the probe could not succeed, so the row goes in unprobed and the test reports
    // it as skipped. With root and a refusing file system it is left out and a line is printed
    // instead. It stands last, so leaving it out does not shift the indexes the other tests are
    // named by.
    if (geteuid() != 0 ||
        (SetAppendOnly(probe.Path("probe"), true) && SetAppendOnly(probe.Path("probe"), false)))
        rows.push_back(appendOnly);
    else
        std::printf("skipped, the file system of %s refuses the append-only attribute: %s\n",
                    probe.Path("").c_str(), appendOnly.name);
    return rows;
}

class X2816Targets : public ::testing::TestWithParam<TargetRow> {};

// Each row gets a fresh folder: chip file, preparation, one run, then exit code, message, the
// row's own check and the list of names. These are EXPECTs, so one run shows everything that went
// wrong.
TEST_P(X2816Targets, ReadIntoWhatStandsAtTheTarget) {
    const TargetRow &row = GetParam();
    if (row.needsRoot && geteuid() != 0)
        GTEST_SKIP() << "needs root: " << row.name;
    ToolFolder folder;
    folder.Write("chip.bin", CHIP_BYTES);
    row.before(folder);
    const ToolResult r = folder.Run(Sim(row.args));
    EXPECT_EQ(row.exitCode, r.exitCode) << r.err;
    EXPECT_EQ(row.err, MaskTimes(r.err));
    // Runs before the folder is listed and even after a wrong exit code, which the append-only row
    // needs to take its attribute off again.
    row.check(folder);
    std::vector<std::string> names = row.names;
    names.push_back("chip.bin");
    // The vectors are compared element by element, so the expected names must be in the sorted
    // order that Names() is expected to give.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, folder.Names()) << "no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(Targets, X2816Targets, ::testing::ValuesIn(TargetRows()),
                         [](const ::testing::TestParamInfo<TargetRow> &info) {
                             // GoogleTest wants unique names of letters, digits and underscores,
                             // while the rows are named in sentences; RowTestName makes the one
                             // from the other with the row's index.
                             return RowTestName(info.index, info.param.name);
                         });

// The pipe must be opened and written as it stands. A file renamed over it would leave the reader
// with nothing and change the type checked at the end.
TEST(X2816FilesTest, ReadIntoAPipeWritesIntoIt) {
    ToolFolder folder;
    folder.Write("chip.bin", CHIP_BYTES);
    ASSERT_EQ(0, mkfifo(folder.Path("fifo").c_str(), 0600));
    // The reader is there first; the block fits in the pipe's buffer.
    const int reader = open(folder.Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    // With O_NONBLOCK this open returns although no writer is there yet. Without a reader, the
    // tool's own open for writing would block until the run limit.
    ASSERT_GE(reader, 0);
    const ToolResult r = folder.Run(Sim({"read", "fifo"}));
    EXPECT_EQ(0, r.exitCode) << r.err;
    // One byte more than expected, so that surplus output shows as a count of 2049 instead of
    // being left unread in the pipe.
    Bytes got(CHIP + 1);
    // The tool has ended by now, so all it wrote is in the pipe's buffer and a single read can
    // fetch it.
    EXPECT_EQ(static_cast<ssize_t>(CHIP), read(reader, got.data(), got.size()));
    got.resize(CHIP);
    close(reader);
    EXPECT_EQ(CHIP_BYTES, got);
    EXPECT_TRUE(S_ISFIFO(Lstat(folder.Path("fifo")).st_mode));
}

// Eight tools write the same target at once. Sharing one temporary file would let them mix or
// remove each other's bytes; with one apiece, whichever rename comes last wins.
TEST(X2816FilesTest, ParallelReadsOfOneNameAllSucceed) {
    ToolFolder folder;
    std::vector<std::unique_ptr<ChildProcess>> tools;
    for (int i = 0; i < 8; ++i) {
        const std::string chip = "chip" + std::to_string(i) + ".bin";
        // Each tool has a chip file of its own, so out.bin is the one file they share. All chips
        // hold the same bytes, which makes the result independent of who finishes last.
        folder.Write(chip, CHIP_BYTES);
        tools.push_back(folder.Start({"-p", "sim:" + chip, "read", "out.bin", "-q"}));
    }
    // Waiting starts after all eight have been started; waiting inside the first loop would run
    // them one after another.
    for (const auto &tool : tools) {
        const ToolResult r = folder.Wait(*tool);
        EXPECT_EQ(0, r.exitCode) << r.err;
    }
    EXPECT_EQ(CHIP_BYTES, folder.Read("out.bin"));
    // Eight chip files and out.bin.
    EXPECT_EQ(9u, folder.Names().size()) << "no temporary file is left";
}

// A folder where a file belongs is a file error of every command, raw or
// records, before the port is opened.
TEST(X2816FilesTest, AFolderGivenAsAFileIsAFileError) {
    ToolFolder folder;
    mkdir(folder.Path("d.hex").c_str(), 0755);
    mkdir(folder.Path("d.bin").c_str(), 0755);
    for (const std::vector<std::string> &args :
         std::vector<std::vector<std::string>>{{"read", "d.hex"},
                                               {"read", "d.bin"},
                                               {"read", "d.bin", "--file-offset", "4"},
                                               {"read", "d.hex", "--file-offset", "4"},
                                               {"write", "d.hex"},
                                               {"write", "d.bin"},
                                               {"verify", "d.hex"},
                                               {"verify", "d.bin"},
                                               {"checksum", "d.hex"},
                                               {"checksum", "d.bin"}}) {
        SCOPED_TRACE(args[0] + " " + args[1] + (args.size() > 2 ? " --file-offset" : ""));
        const ToolResult r = folder.Run(Sim(args));
        EXPECT_EQ(3, r.exitCode);
        EXPECT_EQ("x2816: " + args[1] + " is a directory, not a file\n", r.err);
    }
    // The test does not write chip.bin in this folder, so finding it here would mean that one of
    // the runs had got as far as the simulated port.
    EXPECT_FALSE(folder.Exists("chip.bin")) << "the port was never opened";
}

TEST(X2816FilesTest, DashIsStdinAndStdout) {
    ToolFolder folder;
    folder.Write("chip.bin", CHIP_BYTES);
    folder.Write("image.bin", CHIP_BYTES);
    // read -: the block on stdout, raw or as records; the summary on stderr.
    ToolResult r = folder.Run(Sim({"read", "-", "--chip-offset", "0x7F0"}));
    EXPECT_EQ(0, r.exitCode) << r.err;
    // Without --length the block runs to the chip's end: 0x800 - 0x7F0 = 16 bytes. Stdout must
    // hold these and nothing else, so the summary has to go to stderr.
    EXPECT_EQ(Bytes(CHIP_BYTES.begin() + 0x7F0, CHIP_BYTES.end()), Of(r.out));
    EXPECT_EQ("read 16 bytes at 0x7F0 into stdout in T\n", MaskTimes(r.err));
    r = folder.Run(Sim({"read", "-", "-f", "ihex", "--chip-offset", "0x7F0"}));
    // The record's address is 0000 and not 07F0, because the chip offset says where to read and
    // not where the bytes belong in the file. Checksum: 0x10 plus the sixteen data bytes is 0xD78,
    // and the two's complement of 78 is 88.
    EXPECT_EQ(":10000000B1B6BBC0C5CACFD4D9DEE3E8EDF2F7FC88\n:00000001FF\n", r.out);
    // One record with four bytes at address 8. Its count 07 covers two address bytes, four data
    // bytes and the checksum; all but the checksum add up to 0x347, and the complement of 47 is
    // B8.
    folder.Write("block.s19", Of("S1070008DEADBEEFB8\nS9030000FC\n"));

    // write, verify and checksum -: stdin, raw or records with -f.
    r = folder.Run(Sim({"verify", "-"}), {}, {folder.Path("image.bin"), ""});
    EXPECT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ("verified 2048 bytes at 0x000 against stdin in T\n", MaskTimes(r.err));
    r = folder.Run(Sim({"checksum", "-", "-f", "srec"}), {}, {folder.Path("block.s19"), ""});
    EXPECT_EQ(0, r.exitCode) << r.err;
    // sum16 is the plain sum of the data: DE + AD + BE + EF = 0x338. The record's address and
    // count have no part in it.
    EXPECT_EQ("sum16 0x0338 crc32 0x7C9CA35A\n", r.out);
    EXPECT_EQ("checksum of 4 bytes of stdin (4 of the image's bytes in the block, 0 outside it)\n",
              r.err);
    // A write cycle of 0 us leaves the simulated chip no busy time that the write would have to
    // outlast.
    r = folder.Run(Sim({"write", "-", "-f", "srec", "-d", "0"}), {"X2816SIM_WRITE_CYCLE_US=0"},
                   {folder.Path("block.s19"), ""});
    EXPECT_EQ(0, r.exitCode) << r.err;
    // Record address 8 is chip address 8, so four bytes change and the rest must be as before.
    // Comparing the whole chip also catches a write outside the block.
    Bytes chip = CHIP_BYTES;
    chip[8] = 0xDE, chip[9] = 0xAD, chip[10] = 0xBE, chip[11] = 0xEF;
    EXPECT_EQ(chip, folder.Read("chip.bin"));
    // S-records given as ihex on purpose: the format named by -f holds whatever the input looks
    // like, and the message calls the input stdin with its line number, as it would a file.
    r = folder.Run(Sim({"verify", "-", "-f", "ihex"}), {}, {folder.Path("block.s19"), ""});
    EXPECT_EQ(3, r.exitCode);
    EXPECT_EQ("x2816: stdin:1: the line does not start with ':' (it starts with 'S')\n", r.err);
    const std::vector<std::string> names{"block.s19", "chip.bin", "image.bin"};
    EXPECT_EQ(names, folder.Names()) << "no file named -";
}

TEST(X2816FilesTest, ReadDashRefusesRawBytesToATerminal) {
    ToolFolder folder;
    folder.Write("chip.bin", CHIP_BYTES);
    // A pseudo-terminal: the tool gets its far end as stdout and the test reads at this one.
    // O_NOCTTY keeps it from becoming the test's controlling terminal.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    // grantpt and unlockpt have to come before anyone opens the far end, which Linux refuses while
    // it is locked.
    ASSERT_EQ(0, grantpt(master));
    ASSERT_EQ(0, unlockpt(master));
    // Copied into a string at once, because ptsname returns a static buffer that a later call may
    // overwrite.
    const std::string terminal = ptsname(master);
    ToolResult r = folder.Run(Sim({"read", "-"}), {}, {"", terminal});
    EXPECT_EQ(2, r.exitCode);
    EXPECT_EQ("x2816: read -: binary bytes to a terminal; give -f ihex or -f srec, or redirect "
              "stdout\n",
              r.err);
    // The same terminal is accepted for records, since they are text. One byte keeps the output
    // far below the 255 characters read back.
    r = folder.Run(Sim({"read", "-", "-f", "srec", "--length", "1"}), {}, {"", terminal});
    EXPECT_EQ(0, r.exitCode) << r.err;
    char text[256] = {};
    const ssize_t n = read(master, text, sizeof text - 1);
    close(master);
    // A failed read gives -1, which must not become a huge length, so it counts as empty text and
    // fails here. rfind with position 0 tests that the text starts with S0, the S-record header.
    EXPECT_EQ(0u, std::string(text, n > 0 ? static_cast<size_t>(n) : 0).rfind("S0", 0)) << text;
}

// The block's records replace those addresses in the file; its other records
// stay, all of them written back in address order.
TEST(X2816FilesTest, ReadIntoARecordFileAtAFileOffsetPatchesIt) {
    ToolFolder folder;
    folder.Write("chip.bin", CHIP_BYTES);
    // 0x8000: 4 bytes, 0x8010: 2 bytes, and before them 0x0100: one byte.
    folder.Write("rom.hex",
                 Of(":0480000011223344D2\n:02801000AABB09\n:010100007787\n:00000001FF\n"));
    // The block covers 0x8002 to 0x8005: it replaces 33 44 of the old record and adds two bytes
    // behind it, so both overwriting and growing are tried in one run.
    ToolResult r = folder.Run(Sim({"read", "rom.hex", "--file-offset", "0x8002", "--length", "4"}));
    EXPECT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ("read 4 bytes at 0x000 into rom.hex in T\n", MaskTimes(r.err));
    // The image now: 0x0100 77; 0x8000 11 22, then the chip's 01 06 0B 10; 0x8010 AA BB.
    const std::string patched = ":010100007787\n"
                                ":06800000112201060B1025\n"
                                ":02801000AABB09\n"
                                ":00000001FF\n";
    // Compared as text, so order, record lengths and checksums count as well. The record at 0x8000
    // now has six bytes; with count and address they add up to 0xDB, which gives checksum 25.
    EXPECT_EQ(Of(patched), folder.Read("rom.hex"));

    // A file not there yet is made; a bad one is refused before the chip is read.
    r = folder.Run(Sim({"read", "new.s19", "--file-offset", "0x10", "--length", "2"}));
    EXPECT_EQ(0, r.exitCode) << r.err;
    // The data record lies at 0x10, the file offset, with the chip's first two bytes: 05 + 00 + 10
    // + 01 + 06 = 1C, complement E3. The S5 record counts the data records, here one.
    EXPECT_EQ(Of("S00800007832383136AE\nS10500100106E3\nS5030001FB\nS9030000FC\n"),
              folder.Read("new.s19"));
    // The record's bytes add up to 0x1F7, so its checksum would have to be 09. The file must keep
    // even its faulty line, which the last check of this test compares.
    folder.Write("bad.hex", Of(":02801000AABB08\n:00000001FF\n"));
    r = folder.Run(Sim({"read", "bad.hex", "--file-offset", "0x10"}));
    EXPECT_EQ(3, r.exitCode);
    EXPECT_EQ("x2816: bad.hex:1: checksum is 08, the record needs 09; bad.hex left as it was\n",
              r.err);
    EXPECT_EQ(Of(":02801000AABB08\n:00000001FF\n"), folder.Read("bad.hex"));
}

// The POSIX ACL of a file as getfacl writes it short ("u::rw-,u:65534:rw-,
// g::r--,m::rw-,o::---"), from its system.posix_acl_access attribute; empty
// without one.
std::string AclText(const std::string &path) {
    // Room for the 4-byte header and 31 entries. A longer list makes getxattr fail, and the result
    // is then empty as for a file without an ACL.
    unsigned char acl[256];
    const ssize_t size = getxattr(path.c_str(), "system.posix_acl_access", acl, sizeof acl);
    std::string text;
    // Entries of 8 bytes follow a 4-byte version: tag and permissions in two bytes each, then a
    // four-byte id, low byte first. A failed call returns -1 and the loop does not start.
    for (ssize_t at = 4; size > 0 && at + 8 <= size; at += 8) {
        const unsigned tag = acl[at] | acl[at + 1] << 8, perm = acl[at + 2];
        // The top byte is widened to unsigned before its shift, since 0xFF << 24 does not fit a
        // signed int.
        const uint32_t id = acl[at + 4] | acl[at + 5] << 8 | acl[at + 6] << 16 |
                            static_cast<uint32_t>(acl[at + 7]) << 24;
        // 01 is the owner and 02 a named user, 04 the owning group and 08 a named group, 10 the
        // mask; what remains is 20, the others.
        const char *kind = tag == 0x01 || tag == 0x02   ? "u"
                           : tag == 0x04 || tag == 0x08 ? "g"
                           : tag == 0x10                ? "m"
                                                        : "o";
        // An id is printed for named users and groups alone, the other entries having none. Tag 02
        // with permissions 6 and id 65534 becomes u:65534:rw-, since 6 is 4 (read) plus 2 (write).
        text += (text.empty() ? "" : ",") + std::string(kind) + ":" +
                (tag == 0x02 || tag == 0x08 ? std::to_string(id) : "") + ":" +
                (perm & 4 ? "r" : "-") + (perm & 2 ? "w" : "-") + (perm & 1 ? "x" : "-");
    }
    return text;
}

// Sets that ACL in the kernel's own form; false where the file system has none.
bool SetAcl(const std::string &path, const std::vector<std::array<uint32_t, 3>> &entries) {
    // The header: version 2 as a 32-bit number, low byte first.
    std::vector<unsigned char> acl{2, 0, 0, 0};
    // Each entry is {tag, permissions, id} and goes out as two 32-bit words, the permissions in
    // the upper half of the first: {0x01, 6, NO_ID} gives 01 00 06 00 FF FF FF FF. The kernel
    // wants the entries in ascending order of tag, so the caller must list them that way.
    for (const auto &[tag, perm, id] : entries)
        for (const uint32_t v : {tag | perm << 16, id})
            for (int shift = 0; shift < 32; shift += 8)
                acl.push_back(static_cast<unsigned char>(v >> shift));
    // Flag 0 creates the attribute or replaces one already there. After a refusal errno still
    // holds the reason, which the caller puts into its skip message.
    return setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
}

// The id the kernel expects in entries that name no particular user or group.
constexpr uint32_t NO_ID = 0xFFFFFFFF;

// Empty when the attribute is missing, cannot be read or is longer than 64 bytes, so a lost
// attribute fails a comparison with its value.
std::string Attribute(const std::string &path, const char *name) {
    char value[64];
    const ssize_t n = getxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? std::string() : std::string(value, static_cast<size_t>(n));
}

// One file of read's and what stands around it: the file keeps what it had
// (ACL, attributes, owner, links, set-user-ID bit) or, where a new file could
// not stand for it, is written in place; what read cannot do at all fails
// before the port is opened (no trace of the simulated board then).
struct MetadataRow {
    const char *name;
    bool asNobody;                                         // else as root
    // Set just before the run and taken back after it. It decides what nobody may do in root's
    // folder: 0755 allows no temporary file, 01777 allows one but no rename over another user's
    // file, and 0777 allows both.
    mode_t folderMode;                                     // the folder of the target
    // It returns a string, so ASSERT_ macros, which return nothing, do not compile in it; the rows
    // use EXPECT_ or hand back a reason.
    std::function<std::string(const ToolFolder &)> before; // a reason to skip, or empty
    std::string target;
    // In bytes, as text for the command line. The row with 1024 lies between the 100 old bytes and
    // the 2048 to be written, so the old file fits and the new content does not.
    const char *fileSizeLimit; // prlimit --fsize, or none
    int exitCode;
    std::string err; // times masked
    std::function<void(const ToolFolder &)> check;
};

std::vector<MetadataRow> MetadataRows() {
    // May be null on a system without that user. The ids then fall back to 65534 to let the table
    // be built, and the rows that run as nobody are skipped by the test.
    const passwd *nobody = getpwnam("nobody");
    const uid_t nobodyUid = nobody ? nobody->pw_uid : 65534;
    const gid_t nobodyGid = nobody ? nobody->pw_gid : 65534;
    // Makes a preparation step that writes the old bytes with the given mode. The file belongs to
    // whoever runs the tests, which is root in the rows that use it, because those are skipped
    // otherwise.
    auto rootFile = [](const char *name, mode_t mode) {
        return [=](const ToolFolder &f) {
            f.Write(name, OLD);
            chmod(f.Path(name).c_str(), mode);
            return std::string();
        };
    };
    // Makes the check for a file that had to stay the same file: given content, given owner, a
    // single link. The lambda keeps a copy of the bytes, so it can outlive this call.
    auto stays = [](const char *name, uid_t uid, const Bytes &bytes) {
        return [=](const ToolFolder &f) {
            EXPECT_EQ(bytes, f.Read(name));
            EXPECT_EQ(uid, Lstat(f.Path(name)).st_uid);
            EXPECT_EQ(1u, Lstat(f.Path(name)).st_nlink);
        };
    };
    const std::string into = "read 2048 bytes at 0x000 into ";
    // One above the 255 bytes a name may have; the target table has the row that just fits.
    const std::string longName(256, 'n');
    return {
        {"an ACL and an extended attribute stay, the group bits are not widened", false, 0755,
         [](const ToolFolder &f) {
             f.Write("acl.bin", OLD);
             // The mode goes on before the ACL. On a file with an ACL, chmod sets the mask through
             // the group bits, so the other order would change the mask written here.
             chmod(f.Path("acl.bin").c_str(), 0640);
             if (!SetAcl(f.Path("acl.bin"), {{0x01, 6, NO_ID},
                                             {0x02, 6, 65534},
                                             {0x04, 4, NO_ID},
                                             {0x10, 6, NO_ID},
                                             {0x20, 0, NO_ID}}) ||
                 setxattr(f.Path("acl.bin").c_str(), "user.note", "kept", 4, 0) != 0)
                 return std::string("this file system keeps no ACL or no user attribute: ") +
                        std::strerror(errno);
             return std::string();
         },
         "acl.bin", nullptr, 0, into + "acl.bin in T\n",
         [](const ToolFolder &f) {
             EXPECT_EQ(CHIP_BYTES, f.Read("acl.bin"));
             EXPECT_EQ("u::rw-,u:65534:rw-,g::r--,m::rw-,o::---", AclText(f.Path("acl.bin")));
             EXPECT_EQ("kept", Attribute(f.Path("acl.bin"), "user.note"));
             // With an ACL the group digit of the mode shows the mask (6), not the group's own
             // entry (4). Carrying over 0660 without the ACL would give the group write access, so
             // the g::r-- checked above matters as much as this number.
             EXPECT_EQ(0660u, Lstat(f.Path("acl.bin")).st_mode & 07777); // the mask's bits
         }},
        {"a writable file in a folder without write permission is written in place", true, 0755,
         rootFile("f.bin", 0666), "f.bin", nullptr, 0, into + "f.bin in T\n",
         stays("f.bin", 0, CHIP_BYTES)},
        {"another user's 0666 file in a sticky folder is written in place", true, 01777,
         rootFile("f.bin", 0666), "f.bin", nullptr, 0, into + "f.bin in T\n",
         stays("f.bin", 0, CHIP_BYTES)},
        {"a root-owned 0666 file written by another user stays root's", true, 0777,
         rootFile("f.bin", 0666), "f.bin", nullptr, 0, into + "f.bin in T\n",
         [](const ToolFolder &f) {
             EXPECT_EQ(CHIP_BYTES, f.Read("f.bin"));
             // In a 0777 folder nobody could put a new file over this one, but it would then
             // belong to nobody. An owner of 0 shows that the old file was written in place.
             EXPECT_EQ(0u, Lstat(f.Path("f.bin")).st_uid);
             EXPECT_EQ(0u, Lstat(f.Path("f.bin")).st_gid);
         }},
        {"hard links stay one file", false, 0755,
         [](const ToolFolder &f) {
             f.Write("h1.bin", OLD);
             EXPECT_EQ(0, link(f.Path("h1.bin").c_str(), f.Path("h2.bin").c_str()))
                 << std::strerror(errno);
             return std::string();
         },
         "h1.bin", nullptr, 0, into + "h1.bin in T\n",
         [](const ToolFolder &f) {
             // Read through the other name: a rename onto h1.bin would have cut the link and left
             // h2.bin with the old bytes.
             EXPECT_EQ(CHIP_BYTES, f.Read("h2.bin"));
             EXPECT_EQ(2u, Lstat(f.Path("h1.bin")).st_nlink);
         }},
        {"a user's own set-user-ID file keeps the bit", true, 0755,
         [=](const ToolFolder &f) {
             f.Write("own/su.bin", OLD);
             // The owner changes before the mode, because chown clears the set-user-ID bit of an
             // executable file.
             chown(f.Path("own/su.bin").c_str(), nobodyUid, nobodyGid);
             chmod(f.Path("own/su.bin").c_str(), 04755);
             return std::string();
         },
         "own/su.bin", nullptr, 0, into + "own/su.bin in T\n",
         [=](const ToolFolder &f) {
             EXPECT_EQ(CHIP_BYTES, f.Read("own/su.bin"));
             // The kernel also drops the bit when an ordinary user writes to the file or changes
             // its owner, so it survives only if the tool sets the mode after such steps.
             EXPECT_EQ(04755u, Lstat(f.Path("own/su.bin")).st_mode & 07777);
             EXPECT_EQ(nobodyUid, Lstat(f.Path("own/su.bin")).st_uid);
         }},
        {"in place, too little room fails before a byte changes", true, 0755,
         rootFile("f.bin", 0666), "f.bin", "1024", 3, "x2816: cannot write f.bin: File too large\n",
         stays("f.bin", 0, OLD)},
        {"a link loop fails before the port is opened", false, 0755,
         [](const ToolFolder &f) {
             // A link that leads to itself, so resolving it ends in ELOOP whatever the user's
             // rights. The missing trace file then shows that no port was opened.
             EXPECT_EQ(0, symlink("loop.bin", f.Path("loop.bin").c_str())) << std::strerror(errno);
             return std::string();
         },
         "loop.bin", nullptr, 3,
         "x2816: cannot write loop.bin: Too many levels of symbolic links\n",
         [](const ToolFolder &f) { EXPECT_FALSE(f.Exists("own/trace.txt")); }},
        {"a link into a folder not there fails before the port is opened", false, 0755,
         [](const ToolFolder &f) {
             // Unlike the link to made.bin in the target table, the folder it points into is
             // missing too, so there is no place for a temporary file. The message names that
             // folder and the link as given.
             EXPECT_EQ(0, symlink("gone/f.bin", f.Path("dangling.bin").c_str()))
                 << std::strerror(errno);
             return std::string();
         },
         "dangling.bin", nullptr, 3,
         "x2816: cannot create a temporary file in gone for dangling.bin: No such file or "
         "directory\n",
         [](const ToolFolder &f) { EXPECT_FALSE(f.Exists("own/trace.txt")); }},
        {"a name of 256 bytes fails before the port is opened", false, 0755,
         [](const ToolFolder &) { return std::string(); }, longName, nullptr, 3,
         "x2816: cannot write " + longName + ": File name too long\n",
         [](const ToolFolder &f) { EXPECT_FALSE(f.Exists("own/trace.txt")); }},
    };
}

class X2816Metadata : public ::testing::TestWithParam<MetadataRow> {};

// Prepares the folder with the rights of the test process and runs the tool with those of the row,
// through setpriv and prlimit where needed. The checks again run with the test's own rights.
TEST_P(X2816Metadata, ReadKeepsWhatTheFileHadOrWritesItInPlace) {
    const passwd *nobody = getpwnam("nobody");
    const MetadataRow &row = GetParam();
    // Becoming another user takes root, and setpriv needs that user's ids.
    if (row.asNobody && (geteuid() != 0 || !nobody))
        GTEST_SKIP() << "needs root and the user nobody: " << row.name;
    ToolFolder folder;
    // The simulated chip and its trace in a folder of the user's own.
    mkdir(folder.Path("own").c_str(), 0755);
    // Kept apart from the target's folder, which nobody may be unable to write in, so that the
    // simulator can still reach its chip file and trace there.
    folder.Write("own/chip.bin", CHIP_BYTES);
    if (row.asNobody) {
        chown(folder.Path("own").c_str(), nobody->pw_uid, nobody->pw_gid);
        chown(folder.Path("own/chip.bin").c_str(), nobody->pw_uid, nobody->pw_gid);
    }
    const std::string skip = row.before(folder);
    // Set by the ACL row when the file system cannot hold what the row is about.
    if (!skip.empty())
        GTEST_SKIP() << skip << ": " << row.name;
    std::vector<std::string> through;
    if (row.asNobody)
        through = {"/usr/bin/setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
                   "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups", "--"};
    // Goes in front of setpriv, giving prlimit --fsize=1024 -- setpriv ... -- and then the tool.
    // The limit is inherited by each program started in turn.
    if (row.fileSizeLimit)
        through.insert(through.begin(),
                       {"/usr/bin/prlimit", std::string("--fsize=") + row.fileSizeLimit, "--"});
    // An empty command, in rows without another user or a limit, leaves the tool to be started
    // directly.
    folder.RunThrough(through);
    // Comes after the preparation so that it governs the tool's run alone. All modes in the table
    // let others pass through the folder, without which nobody could not reach own/.
    chmod(folder.Path(".").c_str(), row.folderMode);
    const ToolResult r = folder.Run({"-p", "sim:own/chip.bin", "read", row.target},
                                    {"X2816SIM_TRACE=own/trace.txt"});
    // Back to the owner alone before the checks, whatever the run gave.
    chmod(folder.Path(".").c_str(), 0700);
    EXPECT_EQ(row.exitCode, r.exitCode) << r.err;
    EXPECT_EQ(row.err, MaskTimes(r.err));
    row.check(folder);
    // rfind with position 0 finds the prefix at the start of a name or not at all. A search for
    // the prefix is used here since these rows list no expected names.
    for (const std::string &name : folder.Names())
        EXPECT_NE(0u, name.rfind(".x2816-", 0)) << "a temporary file left: " << name;
    // Holds for the failing rows too: whatever became of the target, a read must leave the chip's
    // content alone.
    EXPECT_EQ(CHIP_BYTES, folder.Read("own/chip.bin"));
}

INSTANTIATE_TEST_SUITE_P(Metadata, X2816Metadata, ::testing::ValuesIn(MetadataRows()),
                         [](const ::testing::TestParamInfo<MetadataRow> &info) {
                             return RowTestName(info.index, info.param.name);
                         });

} // namespace
