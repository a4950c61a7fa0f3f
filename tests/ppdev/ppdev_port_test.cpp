// The real ppdev adapter, in the probe program, over the fake /dev/parport0:
// its port trace step for step against the recording port's, its messages
// for every open that fails, and the port released and closed on every way out.
#include "tests/ppdev/fake_run_folder.h"
#include "tests/ppdev/ppdev_session.h"
#include "tests/ppdev/trace_file.h"
#include "tests/support/child_process.h"
#include "tests/support/wait_for.h"

#include "tests/support/recording_port.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

namespace {

using Lines = std::vector<std::string>;

// Register accesses that succeed are not logged, so this holds for a session of any length.
// "exclusive" shows that PPEXCL came before the claim.
const Lines CLEAN_RUN = {"open ok", "PPEXCL ok", "PPCLAIM ok exclusive", "PPRELEASE ok",
                         "close ok"};

// Each test gets a new fixture and so a freshly emptied folder. RunProbe waits for the end and
// leaves the output in out_ and err_; StartProbe hands back the running child, for a test that has
// to signal it.
class FakeParportTest : public ::testing::Test {
  protected:
    std::string Path(const char *file) const { return folder_.Path(file); }

    // The probe, with the fake preloaded unless told otherwise.
    std::unique_ptr<ChildProcess> StartProbe(const Lines &args, const Lines &env = {},
                                             bool preload = true) const {
        Lines argv = {PPDEV_PROBE};
        argv.insert(argv.end(), args.begin(), args.end());
        Lines vars = env;
        if (preload)
            for (const std::string &v : folder_.PreloadEnvironment())
                vars.push_back(v);
        // Every probe of a test shares this base name, so a later run replaces the earlier output.
        return std::make_unique<ChildProcess>(argv, vars, Path("probe"));
    }

    int RunProbe(const Lines &args, const Lines &env = {}, bool preload = true) {
        const auto probe = StartProbe(args, env, preload);
        // Waiting comes first: before the child ends, its output files may still be growing.
        const int code = probe->Wait();
        out_ = probe->Out();
        err_ = probe->Err();
        return code;
    }

    FakeRunFolder folder_;
    std::string out_, err_;
};

ChipImage StartingChip() {
    ChipImage chip;
    // Neighbouring bytes differ, and the chip does not look erased. The pattern repeats every 256
    // bytes: offsets 0x000 and 0x100 both hold 0xA5, offset 0x0F0 holds 0x55.
    for (size_t i = 0; i < chip.size(); ++i)
        chip[i] = static_cast<uint8_t>(i ^ 0xA5);
    return chip;
}

void WriteChip(const std::string &path, const ChipImage &chip) {
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // probe opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(chip.data()), chip.size());
}

// Runs each session twice, once in the probe over the fake device and once in this process on a
// board model with a recording port, then compares the accesses and the chip contents.
TEST_F(FakeParportTest, SessionTraceIsTheRecordingPortsStepForStep) {
    // fault and board must describe the same board, one for the fake and one for the model here:
    // "stuckbit:5:1" goes with bit 5 and true. The block {0x0F0, 0x20} covers 0x0F0 to 0x10F and
    // crosses 0x100; {0x7FC, 4} ends at 0x7FF, the last of 2048 bytes.
    struct Case {
        const char *name;
        SessionBlock block;
        const char *fault; // FAKE_PARPORT_FAULT, empty for none
        BoardSettings board;
        const char *output;
    } cases[] = {
        {"block across a page", {0x0F0, 0x20}, "", {}, "verify match\nread match\n"},
        {"the chip's last bytes", {0x7FC, 4}, "", {}, "verify match\nread match\n"},
        {"data bit 5 stuck high",
         {0x000, 0x10},
         "stuckbit:5:1",
         {5000, BoardFault::StuckDataBit, 5, true},
         "verify differs\nread differs\n"},
        {"no board",
         {0x100, 8},
         "noboard",
         {5000, BoardFault::NoBoard},
         "verify differs\nread differs\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fake appends to both files, so lines of the case before would mix with this one's.
        // The chip is rewritten because the last close saved the previous session's result.
        folder_.Remove("trace");
        folder_.Remove("log");
        WriteChip(Path("chip"), StartingChip());
        char offset[8], length[8];
        // The probe takes hex without a prefix: 0x0F0 is passed as "F0".
        std::snprintf(offset, sizeof offset, "%X", c.block.chipOffset);
        std::snprintf(length, sizeof length, "%X", c.block.length);
        // Exit code 0 says the session ran to its end, not that the data matched: the faulty
        // boards also give 0 and show their differences in the output.
        ASSERT_EQ(0, RunProbe({"/dev/parport0", "session", offset, length},
                              {std::string("FAKE_PARPORT_FAULT=") + c.fault}))
            << err_;
        EXPECT_EQ(c.output, out_);

        SimBoard board(c.board);
        board.Chip() = StartingChip();
        RecordingPort recording;
        recording.board = &board;
        RunSession(recording, recording, c.block);
        std::vector<std::string> notes;
        EXPECT_EQ("",
                  CompareTrace(Accesses(recording.events), ReadTraceFile(Path("trace"), &notes)));
        // The fake writes a note for a setting it has a problem with or a chip file it cannot
        // load, so a note here would mean the run did not have the board intended.
        EXPECT_EQ(Lines{}, notes);
        // The chip file is the board's chip after the same session.
        const std::string file = ReadFile(Path("chip"));
        // Comparing the whole chip also catches a write outside the block.
        EXPECT_EQ(std::string(board.Chip().begin(), board.Chip().end()), file);
        EXPECT_EQ(CLEAN_RUN, ReadLines(Path("log")));
    }
}

TEST_F(FakeParportTest, FailedOpensNameTheDeviceAndTheCure) {
    const std::string busy = PORT_BUSY_TEXT;
    struct Case {
        const char *name;
        std::string device;
        Lines env; // empty: no fake, the kernel answers
        std::string message;
        const char *kind;
        // Two claim refusals both log ENXIO; the PPGETMODES after it tells them apart, ok for
        // another driver on the port and ENODEV for no port. No PPRELEASE follows a refused claim,
        // but the opened device is still closed.
        Lines log;
    } cases[] = {
        {"no node",
         "/dev/parport0",
         {"FAKE_PARPORT_OPEN_ERROR=ENOENT"},
         "cannot open /dev/parport0: no such device (are the parport_pc and ppdev modules "
         "loaded? modprobe -a parport_pc ppdev)",
         "nodevice",
         {"open ENOENT"}},
        {"not in the lp group",
         "/dev/parport0",
         {"FAKE_PARPORT_OPEN_ERROR=EACCES"},
         "cannot open /dev/parport0: permission denied (add yourself to the lp group: usermod "
         "-aG lp $USER, then log in again)",
         "permission",
         {"open EACCES"}},
        {"open refused as busy",
         "/dev/parport0",
         {"FAKE_PARPORT_OPEN_ERROR=EBUSY"},
         "cannot open /dev/parport0: " + busy,
         "busy",
         {"open EBUSY"}},
        {"claim refused as busy",
         "/dev/parport0",
         {"FAKE_PARPORT_CLAIM_ERROR=EBUSY"},
         "cannot claim /dev/parport0: " + busy,
         "busy",
         {"open ok", "PPEXCL ok", "PPCLAIM EBUSY", "close ok"}},
        {"claim refused, another driver on the port",
         "/dev/parport0",
         {"FAKE_PARPORT_CLAIM_ERROR=ENXIO"},
         "cannot claim /dev/parport0: " + busy,
         "busy",
         {"open ok", "PPEXCL ok", "PPCLAIM ENXIO", "PPGETMODES ok", "close ok"}},
        {"claim refused, no port behind the node",
         "/dev/parport0",
         {"FAKE_PARPORT_CLAIM_ERROR=NOPORT"},
         "cannot claim /dev/parport0: no parallel port behind it (is the parport_pc module "
         "loaded? modprobe parport_pc)",
         "nodevice",
         {"open ok", "PPEXCL ok", "PPCLAIM ENXIO", "PPGETMODES ENODEV", "close ok"}},
        {"the kernel: no such file",
         "/nonexistent/parport9",
         {},
         "cannot open /nonexistent/parport9: no such device (are the parport_pc and ppdev "
         "modules loaded? modprobe -a parport_pc ppdev)",
         "nodevice",
         {}},
        {"the kernel: a device that is no parallel port",
         "/dev/null",
         {},
         "cannot claim /dev/null: not a parallel port device (give a ppdev node such as "
         "/dev/parport0)",
         "notparport",
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        folder_.Remove("log");
        // Without the fake nothing writes a log, and the old one is removed above, so ReadLines
        // gives the empty list those cases expect.
        EXPECT_EQ(4, RunProbe({c.device, "open"}, c.env, !c.env.empty()));
        EXPECT_EQ(c.message + "\n", err_);
        EXPECT_EQ(std::string("failure ") + c.kind + "\n", out_);
        EXPECT_EQ(c.log, ReadLines(Path("log")));
    }
}

TEST_F(FakeParportTest, AccessFailingMidRunStopsThePortAndReleasesIt) {
    // The hundredth access is inside the first programmed bytes.
    EXPECT_EQ(3, RunProbe({"/dev/parport0", "session", "0", "40"}, {"FAKE_PARPORT_FAIL_AFTER=99"}));
    EXPECT_EQ("port access failed on /dev/parport0 (PPWCONTROL): Input/output error\n", err_);
    // Reads after the failure give 0xFF, a board that is not there.
    EXPECT_EQ("verify differs\nread differs\n", out_);
    // One failed access and no call after it but the release and the close.
    EXPECT_EQ((Lines{"open ok", "PPEXCL ok", "PPCLAIM ok exclusive", "PPWCONTROL EIO",
                     "PPRELEASE ok", "close ok"}),
              ReadLines(Path("log")));
    // The fake refuses an access before tracing it, so the failed one is missing here and appears
    // only in the log.
    EXPECT_EQ(99u, ReadTraceFile(Path("trace")).size());
}

TEST_F(FakeParportTest, SigintEndsTheRunAndThePortIsReleased) {
    const auto probe = StartProbe({"/dev/parport0", "read-until-sigint"});
    // If an assertion ends the test early, destroying probe kills the child.
    ASSERT_TRUE(probe->Started());
    // Once it reads the chip, it holds the port.
    ASSERT_TRUE(
        WaitFor([&] { return ReadFile(Path("trace")).find(" R 379 ") != std::string::npos; },
                std::chrono::seconds(20)))
        << probe->Err();
    // The fake traces a status read, port 379, only for a claimed handle, so the signal arrives
    // while the port is held.
    probe->Signal(SIGINT);
    // 0 means the probe ended by itself; death by SIGINT, signal 2, would give 130 and leave no
    // PPRELEASE in the log.
    EXPECT_EQ(0, probe->Wait()) << probe->Err();
    EXPECT_EQ(CLEAN_RUN, ReadLines(Path("log")));
}

} // namespace
