// The real x2816 on -p /dev/parport0 over the fake device, against the same
// command on -p sim: the same port trace step for step, the same output, the
// same chip and files afterwards. Then the port's failures through the tool
// (exit 4) and Ctrl-C, with the port released and closed each time.
#include "tests/ppdev/fake_run_folder.h"
#include "tests/ppdev/trace_file.h"
#include "tests/support/board_fault_rows.h"
#include "tests/support/child_process.h"
#include "tests/support/mask_times.h"
#include "tests/support/pattern.h"
#include "tests/support/wait_for.h"
#include "tests/support/wire_decoder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

constexpr size_t CHIP = 0x800;

const Lines CLEAN_RUN = {"open ok", "PPEXCL ok", "PPCLAIM ok exclusive", "PPRELEASE ok",
                         "close ok"};

const Bytes IMAGE = Pattern(CHIP, 11, 7);
const Bytes CHIP_BEFORE = Pattern(CHIP, 5, 1);

void WriteBytes(const std::string &path, const Bytes &bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

std::string Replace(std::string text, const std::string &from, const std::string &to) {
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

struct ToolRun {
    int exitCode;
    std::string out, err; // err with its times masked and the run's own files named OUT, IMG
};

class X2816PpdevTest : public ::testing::Test {
  protected:
    // x2816 with IMG and OUT in args standing for img.bin and out-<name>.bin.
    std::unique_ptr<ChildProcess> Start(const std::string &name, const Lines &args,
                                        const Lines &env) const {
        Lines argv = {X2816_PATH};
        for (const std::string &a : args)
            argv.push_back(a == "IMG" ? Image() : a == "OUT" ? Out(name) : a);
        return std::make_unique<ChildProcess>(argv, env, folder_.Path(name));
    }

    ToolRun Run(const std::string &name, const Lines &args, const Lines &env) const {
        const auto tool = Start(name, args, env);
        const int code = tool->Wait();
        std::string err = Replace(Replace(tool->Err(), Out(name), "OUT"), Image(), "IMG");
        return {code, tool->Out(), MaskTimes(err)};
    }

    Lines Preload(const Lines &more) const {
        Lines env = folder_.PreloadEnvironment();
        env.insert(env.end(), more.begin(), more.end());
        return env;
    }

    std::string Image() const { return folder_.Path("img.bin"); }
    std::string Out(const std::string &name) const { return folder_.Path("out-" + name + ".bin"); }

    FakeRunFolder folder_;
};

TEST_F(X2816PpdevTest, EachCommandOnPpdevMakesTheSimsTrace) {
    Bytes threeOff = IMAGE;
    threeOff[0x10] ^= 0x01;
    threeOff[0x80] ^= 0x40;
    threeOff[0xFF] ^= 0x80;
    struct Row {
        const char *name;
        Lines args; // after -p
        const char *writeCycleUs;
        const char *fault;
        Bytes chipBefore;
        int exitCode;
    } rows[] = {
        {"read the whole chip", {"read", "OUT"}, "5000", "none", CHIP_BEFORE, 0},
        {"write across a page",
         {"write", "IMG", "--chip-offset", "0x1F0", "--length", "0x40", "-d", "1"},
         "500",
         "none",
         CHIP_BEFORE,
         0},
        {"write, skipping bytes already right",
         {"write", "IMG", "--skip-same", "--length", "0x100", "-d", "1"},
         "500",
         "none",
         threeOff,
         0},
        {"write, data line 3 stuck high",
         {"write", "IMG", "--length", "0x20", "-d", "1"},
         "500",
         "stuckbit:3:1",
         CHIP_BEFORE,
         1},
        {"verify, the chip differs", {"verify", "IMG"}, "5000", "none", CHIP_BEFORE, 1},
        {"blank, a chip that is not", {"blank"}, "5000", "none", CHIP_BEFORE, 1},
        {"erase the last bytes",
         {"erase", "--chip-offset", "0x7E0", "-d", "1"},
         "500",
         "none",
         CHIP_BEFORE,
         0},
        {"checksum", {"checksum"}, "5000", "none", CHIP_BEFORE, 0},
        {"no board", {"checksum"}, "5000", "noboard", CHIP_BEFORE, 0},
    };
    WriteBytes(Image(), IMAGE);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        folder_.Remove("log");
        folder_.Remove("trace");
        WriteBytes(folder_.Path("chip"), row.chipBefore);
        WriteBytes(folder_.Path("simchip"), row.chipBefore);
        Lines ppdevArgs = {"-p", "/dev/parport0"};
        Lines simArgs = {"-p", "sim:" + folder_.Path("simchip")};
        ppdevArgs.insert(ppdevArgs.end(), row.args.begin(), row.args.end());
        simArgs.insert(simArgs.end(), row.args.begin(), row.args.end());

        const ToolRun ppdev =
            Run("ppdev", ppdevArgs,
                Preload({std::string("FAKE_PARPORT_WRITE_CYCLE_US=") + row.writeCycleUs,
                         std::string("FAKE_PARPORT_FAULT=") + row.fault}));
        const ToolRun sim = Run("sim", simArgs,
                                {std::string("X2816SIM_WRITE_CYCLE_US=") + row.writeCycleUs,
                                 std::string("X2816SIM_FAULT=") + row.fault,
                                 "X2816SIM_TRACE=" + folder_.Path("simtrace")});
        EXPECT_EQ(row.exitCode, ppdev.exitCode) << ppdev.err;
        EXPECT_EQ(row.exitCode, sim.exitCode) << sim.err;
        EXPECT_EQ(sim.out, ppdev.out);
        EXPECT_EQ(sim.err, ppdev.err);

        const auto ppdevTrace = ReadTraceFile(folder_.Path("trace"));
        EXPECT_FALSE(ppdevTrace.empty());
        EXPECT_EQ("", CompareTrace(ReadTraceFile(folder_.Path("simtrace")), ppdevTrace));
        EXPECT_EQ(ReadFile(folder_.Path("simchip")), ReadFile(folder_.Path("chip")));
        EXPECT_EQ(ReadFile(Out("sim")), ReadFile(Out("ppdev")));
        EXPECT_EQ(CLEAN_RUN, ReadLines(folder_.Path("log")));
    }
}

TEST_F(X2816PpdevTest, APagePartIsWrittenInPagesAndACutPageMended) {
    // A stall before byte 30 of page 3. The machine's own stalls may mend
    // more pages, and on the fake device the trace is real time: so the
    // chip and the count, not the trace, are compared.
    WriteBytes(Image(), IMAGE);
    WriteBytes(folder_.Path("chip"), Bytes(CHIP, 0xFF));
    const ToolRun run =
        Run("ppdev", {"-p", "/dev/parport0", "--chip", "m28c16", "write", "IMG"},
            Preload({"FAKE_PARPORT_PART=m28c16",
                     "FAKE_PARPORT_FAULT=stall:" + std::to_string(3 * 64 + 31) + ":500"}));
    EXPECT_EQ(0, run.exitCode) << run.err;
    const std::string head = "m28c16: wrote and verified 2048 bytes at 0x000 in T: 32 pages (";
    EXPECT_EQ(head, run.err.substr(0, head.size()));
    EXPECT_GE(std::atoi(run.err.c_str() + head.size()), 1) << run.err;
    EXPECT_EQ(std::string(IMAGE.begin(), IMAGE.end()), ReadFile(folder_.Path("chip")));
    EXPECT_EQ(CLEAN_RUN, ReadLines(folder_.Path("log")));
}

TEST_F(X2816PpdevTest, BoardTestNamesEachFaultOnPpdevToo) {
    // All rows at once, each process with a log of its own; a RAM needs no chip file.
    Lines env;
    for (const std::string &e : folder_.PreloadEnvironment())
        if (e.rfind("FAKE_PARPORT_", 0) != 0)
            env.push_back(e);
    const std::vector<BoardFaultRow> rows = BoardFaultRows();
    std::vector<std::unique_ptr<ChildProcess>> runs;
    for (size_t i = 0; i < rows.size(); ++i) {
        Lines mine = env;
        mine.push_back("FAKE_PARPORT_LOG=" + folder_.Path("log" + std::to_string(i)));
        mine.push_back("FAKE_PARPORT_PART=6116");
        mine.push_back("FAKE_PARPORT_FAULT=" + rows[i].fault);
        runs.push_back(std::make_unique<ChildProcess>(
            Lines{X2816_PATH, "-p", "/dev/parport0", "--chip", "6116", "test-board"}, mine,
            folder_.Path("run" + std::to_string(i))));
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].fault);
        EXPECT_EQ(rows[i].exitCode, runs[i]->Wait(std::chrono::seconds(120)));
        EXPECT_EQ(rows[i].err, runs[i]->Err());
        EXPECT_EQ(CLEAN_RUN, ReadLines(folder_.Path("log" + std::to_string(i))));
    }
}

TEST_F(X2816PpdevTest, PortFailuresEndWithExitFourAndTheAdaptersMessage) {
    const std::string busy = PORT_BUSY_TEXT;
    struct Case {
        const char *setting;
        std::string message;
        Lines log;
    } cases[] = {
        {"FAKE_PARPORT_OPEN_ERROR=ENOENT",
         "cannot open /dev/parport0: no such device (are the parport_pc and ppdev modules "
         "loaded? modprobe -a parport_pc ppdev)",
         {"open ENOENT"}},
        {"FAKE_PARPORT_OPEN_ERROR=EACCES",
         "cannot open /dev/parport0: permission denied (add yourself to the lp group: usermod "
         "-aG lp $USER, then log in again)",
         {"open EACCES"}},
        {"FAKE_PARPORT_OPEN_ERROR=EBUSY", "cannot open /dev/parport0: " + busy, {"open EBUSY"}},
        {"FAKE_PARPORT_CLAIM_ERROR=EBUSY",
         "cannot claim /dev/parport0: " + busy,
         {"open ok", "PPEXCL ok", "PPCLAIM EBUSY", "close ok"}},
        // The 30th access is the first byte's first status read; the tool says
        // how far it got, as it does for Ctrl-C, counting only whole bytes.
        {"FAKE_PARPORT_FAIL_AFTER=29",
         "port access failed on /dev/parport0 (PPRSTATUS): Input/output error\nstopped: 0 of "
         "2048 bytes read",
         {"open ok", "PPEXCL ok", "PPCLAIM ok exclusive", "PPRSTATUS EIO", "PPRELEASE ok",
          "close ok"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting);
        folder_.Remove("log");
        const ToolRun r = Run("ppdev", {"-p", "/dev/parport0", "checksum"}, Preload({c.setting}));
        EXPECT_EQ(4, r.exitCode);
        EXPECT_EQ("x2816: " + c.message + "\n", r.err);
        EXPECT_EQ("", r.out);
        EXPECT_EQ(c.log, ReadLines(folder_.Path("log")));
    }
}

// A port that fails mid-write: the bytes programmed so far, and where the last
// went; the byte it failed in is not one of them.
TEST_F(X2816PpdevTest, APortFailureDuringAWriteSaysHowFarItGot) {
    WriteBytes(Image(), IMAGE);
    folder_.Remove("log");
    // The accesses before the first byte, then 24 for each programmed byte: the
    // 100th fails before its strobe.
    const ToolRun r = Run("ppdev", {"-p", "/dev/parport0", "write", "IMG", "-d", "0"},
                          Preload({"FAKE_PARPORT_FAIL_AFTER=" + std::to_string(29 + 24 * 99 + 5),
                                   "FAKE_PARPORT_WRITE_CYCLE_US=0"}));
    EXPECT_EQ(4, r.exitCode);
    EXPECT_EQ("x2816: port access failed on /dev/parport0 (PPWCONTROL): Input/output error\n"
              "stopped: 99 of 2048 bytes programmed, up to 0x062\n",
              r.err);
    EXPECT_EQ(CLEAN_RUN.back(), ReadLines(folder_.Path("log")).back());
}

// A chip that stays busy past the part's limit: each byte counted once, on
// this port as on the simulated one (byte writes: pages are counted as pages). Bytes 0x80-0xBF:
// while the first is programmed every poll reads bit 7 as 0, so each of the 64 times out.
TEST_F(X2816PpdevTest, BytesStillBusyAreCountedOnceEach) {
    Bytes high(64);
    for (size_t i = 0; i < high.size(); ++i)
        high[i] = static_cast<uint8_t>(0x80 | i);
    WriteBytes(Image(), high);
    const ToolRun r = Run(
        "ppdev",
        {"-p", "/dev/parport0", "--chip", "m28c16", "write", "IMG", "--length", "64", "--no-page"},
        Preload({"FAKE_PARPORT_PART=m28c16", "FAKE_PARPORT_WRITE_CYCLE_US=1000000"}));
    EXPECT_EQ(1, r.exitCode);
    EXPECT_EQ("64 of 64 bytes were still busy after the 4 ms delay\n",
              r.err.substr(0, r.err.find('\n') + 1));
}

// The fake's trace replayed on the board's registers.
wire::Decoded DecodeTrace(const std::string &path) {
    std::vector<wire::PortAccess> trace;
    for (const PortEvent &e : ReadTraceFile(path))
        trace.push_back({trace.size(), e.kind == PortEvent::Write ? 'W' : 'R', e.port,
                         static_cast<uint8_t>(e.value)});
    return wire::Decode(trace);
}

// Each stop signal mid-write, as Ctrl-C: the current byte finished, the board
// at rest, the port released, the chip file holding exactly the bytes before
// the reported address, and 128 + the signal.
TEST_F(X2816PpdevTest, StopSignalsDuringAWriteReleaseThePort) {
    WriteBytes(Image(), IMAGE);
    const struct {
        int signal;
        int exitCode;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}, {SIGQUIT, 131}};
    for (const auto &c : cases) {
        SCOPED_TRACE(strsignal(c.signal));
        for (const char *file : {"log", "trace", "chip"})
            folder_.Remove(file); // an erased chip to start with
        const auto tool = Start("ppdev", {"-p", "/dev/parport0", "write", "IMG", "-d", "2"},
                                Preload({"FAKE_PARPORT_WRITE_CYCLE_US=500"}));
        // A hundred bytes or so in: each programmed byte is 24 port accesses.
        ASSERT_TRUE(WaitFor([&] { return ReadLines(folder_.Path("trace")).size() >= 2400; },
                            std::chrono::seconds(20)))
            << tool->Err();
        tool->Signal(c.signal);
        EXPECT_EQ(c.exitCode, tool->Wait());
        EXPECT_EQ(CLEAN_RUN, ReadLines(folder_.Path("log")));

        const wire::Decoded trace = DecodeTrace(folder_.Path("trace"));
        const size_t n = wire::AddressesOf(trace.chip, wire::ChipAccess::Program).size();
        ASSERT_GT(n, 0u);
        ASSERT_LT(n, CHIP);
        char line[96];
        std::snprintf(line, sizeof line,
                      "interrupted: %zu of 2048 bytes programmed, up to 0x%03zX\n", n, n - 1);
        EXPECT_EQ(line, tool->Err());
        // At rest: the chip deselected, its write strobe high.
        EXPECT_EQ(CTRL_IDLE, trace.registers.control);
        EXPECT_TRUE(trace.registers.addressHigh & WRITE_STROBE_BIT);
        std::string want(CHIP, '\xFF');
        std::copy(IMAGE.begin(), IMAGE.begin() + static_cast<long>(n), want.begin());
        EXPECT_EQ(want, ReadFile(folder_.Path("chip")));
    }
}

// A stop while the image loads (here from a pipe that the test feeds) ends
// the command before the device is even opened.
TEST_F(X2816PpdevTest, StopWhileTheFileLoadsEndsBeforeThePortOpens) {
    const std::string fifo = folder_.Path("img.hex");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644)) << strerror(errno);
    const auto tool =
        Start("ppdev", {"-p", "/dev/parport0", "write", fifo, "-d", "1"}, Preload({}));
    int feed = -1; // opens once the tool has opened the file for reading
    ASSERT_TRUE(WaitFor([&] { return (feed = open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; },
                        std::chrono::seconds(20)))
        << tool->Err();
    const std::string first = ":10000000000102030405060708090A0B0C0D0E0F78\n";
    const std::string rest = ":00000001FF\n";
    EXPECT_EQ(static_cast<ssize_t>(first.size()), write(feed, first.data(), first.size()));
    tool->Signal(SIGTERM);
    EXPECT_EQ(static_cast<ssize_t>(rest.size()), write(feed, rest.data(), rest.size()));
    close(feed);
    EXPECT_EQ(143, tool->Wait());
    EXPECT_EQ("interrupted: while loading " + fifo +
                  ", before the port was opened; nothing done on the chip\n",
              tool->Err());
    EXPECT_EQ(Lines{}, ReadLines(folder_.Path("log"))); // never opened
}

// Output that cannot be written: stderr on a pipe nobody reads ends nothing,
// a result on stdout that cannot be written is the command's failure.
TEST_F(X2816PpdevTest, LostOutputOnStderrIsDroppedAndOnStdoutIsAnError) {
    WriteBytes(Image(), IMAGE);
    int pipeEnds[2];
    ASSERT_EQ(0, pipe(pipeEnds));
    close(pipeEnds[0]); // the reader has gone: every write to it fails
    {
        ChildSettings toPipe;
        toPipe.errFd = pipeEnds[1];
        ChildProcess tool(
            {X2816_PATH, "-p", "/dev/parport0", "write", Image(), "--length", "0x100", "-d", "1"},
            Preload({"FAKE_PARPORT_WRITE_CYCLE_US=500"}), folder_.Path("pipe"), toPipe);
        close(pipeEnds[1]);
        EXPECT_EQ(0, tool.Wait()) << "SIGPIPE ends nothing: text a closed stderr cannot take is "
                                     "dropped";
    }
    EXPECT_EQ(CLEAN_RUN, ReadLines(folder_.Path("log")));
    std::string programmed(CHIP, '\xFF');
    std::copy(IMAGE.begin(), IMAGE.begin() + 0x100, programmed.begin());
    EXPECT_EQ(programmed, ReadFile(folder_.Path("chip")));

    // Every result on stdout; the port, when one is opened, released all the same.
    const struct {
        Lines args;
        bool opensPort;
    } results[] = {
        {{"checksum"}, true},   {{"read", "-"}, true}, {{"read", "-f", "ihex", "-"}, true},
        {{"--version"}, false}, {{"--help"}, false},   {{"chips"}, false},
    };
    ChildSettings toFull;
    toFull.outPath = "/dev/full";
    for (const auto &result : results) {
        Lines argv = {X2816_PATH, "-p", "/dev/parport0"};
        std::string command;
        for (const std::string &arg : result.args) {
            argv.push_back(arg);
            command += " " + arg;
        }
        SCOPED_TRACE("x2816" + command + ": a result that cannot be written is exit 4");
        folder_.Remove("log");
        ChildProcess full(argv, Preload({}), folder_.Path("full"), toFull);
        EXPECT_EQ(4, full.Wait());
        EXPECT_EQ("x2816: cannot write the result to stdout: No space left on device\n",
                  full.Err());
        EXPECT_EQ(result.opensPort ? CLEAN_RUN : Lines{}, ReadLines(folder_.Path("log")));
    }
}

} // namespace

namespace {

// A standard stream the caller left closed: the device never takes its
// number, so the tool's text never goes out of the port. What is written to
// the closed stream is lost: the result's loss is exit 4, the messages' loss
// ends nothing.
TEST_F(X2816PpdevTest, ClosedStandardStreamsNeverBecomeThePort) {
    WriteBytes(Image(), IMAGE);
    const std::string lostOut = "x2816: cannot write the result to stdout: Bad file descriptor\n";
    const struct {
        const char *name;
        Lines args;
        int closed;
        int exitCode;
        std::string err; // when stderr is open
    } rows[] = {
        {"write 2>&-", {"write", Image(), "--length", "0x10", "-d", "1"}, 2, 0, ""},
        {"checksum >&-", {"checksum"}, 1, 4, lostOut},
        {"read - -f ihex >&-", {"read", "-", "-f", "ihex"}, 1, 4, lostOut},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        for (const char *file : {"log", "trace", "chip"})
            folder_.Remove(file); // an erased chip to start with
        ChildSettings closed;
        closed.closed = {row.closed};
        Lines argv{X2816_PATH, "-p", "/dev/parport0"};
        argv.insert(argv.end(), row.args.begin(), row.args.end());
        ChildProcess tool(argv, Preload({"FAKE_PARPORT_WRITE_CYCLE_US=500"}),
                          folder_.Path("closed"), closed);
        EXPECT_EQ(row.exitCode, tool.Wait());
        if (row.closed != 2) {
            EXPECT_EQ(row.err, tool.Err());
        }
        EXPECT_EQ(CLEAN_RUN, ReadLines(folder_.Path("log"))) << "the device as a standard stream";
        std::string chip(CHIP, '\xFF');
        if (row.args[0] == "write")
            std::copy(IMAGE.begin(), IMAGE.begin() + 0x10, chip.begin());
        EXPECT_EQ(chip, ReadFile(folder_.Path("chip")));
    }
}

// Four fake devices at once, each its own board with its own faults: the
// sound one makes the trace of its run alone, each is released and closed,
// and the tally names the others.
TEST_F(X2816PpdevTest, FourDevicesAtOnceEachWithItsOwnBoard) {
    WriteBytes(Image(), IMAGE);
    Lines env = Preload({"FAKE_PARPORT_WRITE_CYCLE_US=500", "FAKE_PARPORT_FAULT_1=stuckbit:3:1",
                         "FAKE_PARPORT_FAIL_AFTER_2=" + std::to_string(29 + 24 * 9 + 5),
                         "FAKE_PARPORT_OPEN_ERROR_3=ENOENT"});
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i);
        folder_.Remove("log" + n);
        folder_.Remove("trace" + n);
        WriteBytes(folder_.Path("chip" + n), CHIP_BEFORE);
        env.insert(env.end(), {"FAKE_PARPORT_LOG_" + n + "=" + folder_.Path("log" + n),
                               "FAKE_PARPORT_TRACE_" + n + "=" + folder_.Path("trace" + n),
                               "FAKE_PARPORT_CHIP_" + n + "=" + folder_.Path("chip" + n)});
    }
    const Lines args{"write", "IMG", "--length", "0x40", "-d", "1"};
    Lines gang{"-p", "/dev/parport0,/dev/parport1,/dev/parport2,/dev/parport3"};
    gang.insert(gang.end(), args.begin(), args.end());
    const ToolRun r = Run("gang", gang, env);
    EXPECT_EQ(1, r.exitCode) << r.err;
    ASSERT_GE(r.err.size(), 2u);
    EXPECT_EQ("1 of 4 boards written and verified; /dev/parport1: differs; /dev/parport2: port "
              "failed; /dev/parport3: could not open (no such device (are the parport_pc and "
              "ppdev modules loaded? modprobe -a parport_pc ppdev))\n",
              r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1));
    EXPECT_NE(std::string::npos, r.err.find("/dev/parport2: stopped: 9 of 64 bytes programmed"))
        << r.err;
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(CLEAN_RUN, ReadLines(folder_.Path("log" + std::to_string(i)))) << i;
    Lines lost = CLEAN_RUN;
    lost.insert(lost.begin() + 3, "PPWCONTROL EIO");
    EXPECT_EQ(lost, ReadLines(folder_.Path("log2")));
    EXPECT_EQ(Lines{"open ENOENT"}, ReadLines(folder_.Path("log3")));
    EXPECT_EQ(ReadFile(folder_.Path("chip3")),
              std::string(CHIP_BEFORE.begin(), CHIP_BEFORE.end())); // never opened

    // /dev/parport0 alone: the same trace and chip.
    WriteBytes(folder_.Path("alone"), CHIP_BEFORE);
    Lines alone{"-p", "/dev/parport0"};
    alone.insert(alone.end(), args.begin(), args.end());
    const ToolRun solo = Run(
        "alone", alone,
        Preload({"FAKE_PARPORT_WRITE_CYCLE_US=500", "FAKE_PARPORT_CHIP_0=" + folder_.Path("alone"),
                 "FAKE_PARPORT_TRACE_0=" + folder_.Path("alone-trace")}));
    EXPECT_EQ(0, solo.exitCode) << solo.err;
    EXPECT_EQ("", CompareTrace(ReadTraceFile(folder_.Path("alone-trace")),
                               ReadTraceFile(folder_.Path("trace0"))));
    EXPECT_EQ(ReadFile(folder_.Path("alone")), ReadFile(folder_.Path("chip0")));
}

} // namespace
