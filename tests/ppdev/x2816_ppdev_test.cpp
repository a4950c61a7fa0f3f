// The real x2816 on -p /dev/parport0 over the fake device, against the same
// command on -p sim: the same port trace step for step, the same output, the
// same chip and files afterwards. Then the port's failures through the tool
// (exit 4) and Ctrl-C, with the port released and closed each time.
#include "tests/ppdev/child_process.h"
#include "tests/ppdev/fake_run_folder.h"
#include "tests/ppdev/trace_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <regex>

namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

constexpr size_t CHIP = 0x800;

const Lines CLEAN_RUN = {"open ok", "PPEXCL ok", "PPCLAIM ok exclusive", "PPRELEASE ok",
                         "close ok"};

Bytes Pattern(unsigned mul, unsigned add) {
    Bytes b(CHIP);
    for (size_t i = 0; i < CHIP; ++i)
        b[i] = static_cast<uint8_t>(i * mul + add);
    return b;
}

const Bytes IMAGE = Pattern(11, 7);
const Bytes CHIP_BEFORE = Pattern(5, 1);

void WriteBytes(const std::string &path, const Bytes &bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

std::string MaskTimes(const std::string &text) {
    static const std::regex time(R"(in [0-9]+(\.[0-9]+)? m?s)");
    return std::regex_replace(text, time, "in T");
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

TEST_F(X2816PpdevTest, PortFailuresEndWithExitFourAndTheAdaptersMessage) {
    const std::string busy = "busy, in use by another program (e.g. the lp printer driver: "
                             "rmmod lp)";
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
        // The 30th access is the first byte's first status read.
        {"FAKE_PARPORT_FAIL_AFTER=29",
         "port access failed on /dev/parport0 (PPRSTATUS): Input/output error",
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

TEST_F(X2816PpdevTest, CtrlCDuringAWriteReleasesThePort) {
    WriteBytes(Image(), IMAGE);
    const auto tool = Start("ppdev", {"-p", "/dev/parport0", "write", "IMG", "-d", "2"},
                            Preload({"FAKE_PARPORT_WRITE_CYCLE_US=500"}));
    // A hundred bytes or so in: each programmed byte is 24 port accesses.
    ASSERT_TRUE(WaitUntil([&] { return ReadLines(folder_.Path("trace")).size() >= 2400; },
                          std::chrono::seconds(20)))
        << tool->Err();
    tool->Signal(SIGINT);
    EXPECT_EQ(130, tool->Wait());
    EXPECT_EQ(0u, tool->Err().rfind("interrupted: ", 0)) << tool->Err();
    EXPECT_EQ(CLEAN_RUN, ReadLines(folder_.Path("log")));
    // The chip went to its file at the close: the bytes before the stop are there.
    const std::string chip = ReadFile(folder_.Path("chip"));
    ASSERT_EQ(CHIP, chip.size());
    EXPECT_EQ(std::string(IMAGE.begin(), IMAGE.begin() + 64), chip.substr(0, 64));
}

} // namespace
