// The real x2816 on several simulated boards at once (-p sim:a.bin,sim:b.bin,
// ...): per row of faults, the exit code, the tally, each board's chip, lines
// and trace, each the same as the board's run alone, so a faulty board
// harms no other. Then a stop signal in the middle of a gang write.
#include "tests/cli/sim_trace.h"
#include "tests/cli/tool_process.h"
#include "tests/support/lines.h"
#include "tests/support/pattern.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

// These tests run the real x2816 as a child process on several simulated boards at once and check
// what it prints, its exit code and the files it leaves. The main test takes a table of rows: for
// each it builds one gang run, then repeats each board alone in a fresh folder and demands the
// same lines, chip bytes and port accesses. Settings reach a board through environment variables
// numbered by its place in the port list, so a board's index ties together its name, settings,
// trace and log. The remaining tests cover a single board with a log, the Russian tally, and
// SIGTERM during a gang write.
constexpr size_t CHIP = 0x800;
// Has to stay equal to the "0x100" that Rows() passes to --length, since the expected chip of a
// sound board is built from it.
constexpr size_t BLOCK = 0x100; // --length: the rows' writes

const Bytes IMAGE = Pattern(CHIP, 13, 3);
const Bytes ERASED(CHIP, 0xFF);

// One board of a row: the settings that make it faulty, and the bytes its chip file holds before
// the run. A default-constructed one is a healthy board with an erased chip.
struct GangBoard {
    std::vector<std::string> env; // its own settings, without the _N
    enum { Erased, SameAsImage, NotAChipFile } start = Erased;
};

struct GangRow {
    const char *name;
    std::vector<std::string> args; // after -p
    std::vector<GangBoard> boards;
    int exitCode;
    std::string tally;
    // Indexes into boards, from 0. A board left out is still compared with its lone run, just not
    // with the image.
    std::vector<size_t> sound; // the boards that must end with the image's block
};

// A board's index picks its file name in the gang and alone, so a row can have at most four
// boards.
const char *const NAMES[] = {"a.bin", "b.bin", "c.bin", "d.bin"};

std::vector<GangRow> Rows() {
    const std::vector<std::string> write{"write", "img.bin", "--length", "0x100", "-d", "0"};
    std::vector<std::string> skipSame = write;
    skipSame.push_back("--skip-same");
    // --log and its folder must stay the last two arguments: the test recognises a logged row by
    // its final argument being "logs".
    std::vector<std::string> logged = write;
    logged.insert(logged.end(), {"--log", "logs"});
    const GangBoard sound;
    const GangBoard stuck{{"X2816SIM_FAULT=stuckbit:0:0"}};
    const GangBoard lost{{"X2816SIM_FAIL_AFTER=100"}};
    const GangBoard notAChip{{}, GangBoard::NotAChipFile};
    const GangBoard equal{{}, GangBoard::SameAsImage};
    return {
        {"all sound",
         write,
         {sound, sound, sound},
         0,
         "3 of 3 boards written and verified",
         {0, 1, 2}},
        {"one with a stuck data line",
         write,
         {sound, stuck, sound},
         1,
         "2 of 3 boards written and verified; sim:b.bin: differs",
         {0, 2}},
        {"one whose port fails after 100 accesses",
         write,
         {lost, sound},
         4,
         "1 of 2 boards written and verified; sim:a.bin: port failed",
         {1}},
        {"one that cannot be opened, with logs",
         logged,
         {sound, sound, sound, notAChip},
         4,
         "3 of 4 boards written and verified; sim:d.bin: could not open (sim: d.bin is not a "
         "2048-byte chip file: left as it was, nothing done)",
         {0, 1, 2}},
        {"a difference outweighs a port that cannot be opened",
         write,
         {notAChip, stuck},
         1,
         "0 of 2 boards written and verified; sim:a.bin: could not open (sim: a.bin is not a "
         "2048-byte chip file: left as it was, nothing done); sim:b.bin: differs",
         {}},
        {"one chip already equal, with --skip-same",
         skipSame,
         {sound, equal},
         0,
         "2 of 2 boards written and verified",
         {0, 1}},
    };
}

// Called for both the gang folder and the lone one, so the two runs begin from identical bytes.
// The 100-byte file is one the tool refuses, as it wants 2048.
Bytes StartChip(const GangBoard &board) {
    switch (board.start) {
    case GangBoard::SameAsImage:
        return IMAGE;
    case GangBoard::NotAChipFile:
        return Bytes(100, 0);
    case GangBoard::Erased:
        break;
    }
    return ERASED;
}

// A board's settings as the i-th of a list: NAME_i=value.
std::vector<std::string> Placed(const std::vector<std::string> &env, size_t i) {
    std::vector<std::string> placed;
    for (const std::string &e : env) {
        // Only the first '=' splits the entry, so a value may contain others. With i = 1,
        // "X2816SIM_FAULT=stuckbit:0:0" splits at 14 and becomes "X2816SIM_FAULT_1=stuckbit:0:0".
        // An entry with no '=' would make the second substr throw.
        const size_t equals = e.find('=');
        placed.push_back(e.substr(0, equals) + "_" + std::to_string(i) + e.substr(equals));
    }
    return placed;
}

// The lines of stderr that start with prefix, without it.
std::vector<std::string> LinesOf(const std::string &err, const std::string &prefix) {
    std::vector<std::string> mine;
    // rfind with position 0 can match only at the start of the line, so the tally, which names
    // ports further in, is not taken for a board's line.
    for (const std::string &line : Lines(err))
        if (line.rfind(prefix, 0) == 0)
            mine.push_back(line.substr(prefix.size()));
    return mine;
}

// A lone run's lines as a board of a list prints them: the port where the tool's name was.
std::vector<std::string> AsBoardLines(const std::string &err) {
    std::vector<std::string> lines;
    // "x2816: " is 7 characters long; a line without it, such as a success message, passes through
    // unchanged.
    for (const std::string &line : Lines(err))
        lines.push_back(line.rfind("x2816: ", 0) == 0 ? line.substr(7) : line);
    return lines;
}

TEST(X2816GangTest, EachBoardRunsAsItWouldAloneAndTheTallyCountsThem) {
    for (const GangRow &row : Rows()) {
        SCOPED_TRACE(row.name);
        ToolFolder gang;
        gang.Write("img.bin", IMAGE);
        std::string ports;
        std::vector<std::string> env{"X2816SIM_WRITE_CYCLE_US=0"};
        for (size_t i = 0; i < row.boards.size(); ++i) {
            gang.Write(NAMES[i], StartChip(row.boards[i]));
            ports += (i ? ",sim:" : "sim:") + std::string(NAMES[i]);
            const std::vector<std::string> own = Placed(row.boards[i].env, i);
            env.insert(env.end(), own.begin(), own.end());
            // Each board traces to its own file, which lets its accesses be compared with those of
            // its lone run.
            env.push_back("X2816SIM_TRACE_" + std::to_string(i) + "=" +
                          gang.Path(std::string("trace-") + NAMES[i]));
        }
        std::vector<std::string> args{"-p", ports};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const ToolResult r = gang.Run(args, env);
        EXPECT_EQ(row.exitCode, r.exitCode) << r.err;
        const std::vector<std::string> lines = Lines(MaskTimes(r.err));
        // back() on an empty vector is undefined, so the test stops here if nothing was printed.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(row.tally, lines.back());

        // Sums the lines claimed by the boards. At the end of the row it must equal all lines but
        // the tally, which catches a line that carries no board's prefix.
        size_t boardLines = 0;
        for (size_t i = 0; i < row.boards.size(); ++i) {
            SCOPED_TRACE(NAMES[i]);
            const std::string prefix = "sim:" + std::string(NAMES[i]) + ": ";
            // The same board alone: the same chip file and settings, at place 0.
            ToolFolder alone;
            alone.Write("img.bin", IMAGE);
            alone.Write(NAMES[i], StartChip(row.boards[i]));
            std::vector<std::string> soloEnv = row.boards[i].env;
            soloEnv.insert(soloEnv.end(),
                           {"X2816SIM_WRITE_CYCLE_US=0", "X2816SIM_TRACE=" + alone.Path("trace")});
            std::vector<std::string> soloArgs{"-p", "sim:" + std::string(NAMES[i])};
            // Drops --log together with its value: the inner ++a steps onto "logs" and the loop's
            // own ++a steps past it.
            for (size_t a = 0; a < row.args.size(); ++a)
                if (row.args[a] == "--log")
                    ++a; // the gang's logs are checked below
                else
                    soloArgs.push_back(row.args[a]);
            const ToolResult solo = alone.Run(soloArgs, soloEnv);

            const std::vector<std::string> mine = LinesOf(MaskTimes(r.err), prefix);
            // The lone run's whole stderr is compared, so this also requires that a single board
            // prints no tally.
            EXPECT_EQ(AsBoardLines(MaskTimes(solo.err)), mine);
            boardLines += mine.size();
            EXPECT_EQ(alone.Read(NAMES[i]), gang.Read(NAMES[i]));
            EXPECT_EQ(TraceSoFar(alone.Path("trace")).accesses,
                      TraceSoFar(gang.Path(std::string("trace-") + NAMES[i])).accesses);
            const bool sound = std::find(row.sound.begin(), row.sound.end(), i) != row.sound.end();
            if (sound) {
                // Checks against the image itself, because matching the lone run would also pass
                // if both runs were wrong in the same way. Bytes past the block must still be
                // 0xFF, except on a chip that started as the full image.
                Bytes want = ERASED;
                std::copy(IMAGE.begin(), IMAGE.begin() + BLOCK, want.begin());
                if (row.boards[i].start == GangBoard::SameAsImage)
                    want = IMAGE;
                EXPECT_EQ(want, gang.Read(NAMES[i]));
            }
            // The log's file name is the port with its colon turned into an underscore: sim:a.bin
            // logs to sim_a.bin.log.
            if (row.args.back() == "logs") {
                // The heading (its time masked), the board's lines as a lone run
                // prints them, the tally.
                const Bytes logged = gang.Read(std::string("logs/sim_") + NAMES[i] + ".log");
                const std::vector<std::string> log =
                    Lines(MaskTimes(std::string(logged.begin(), logged.end())));
                // A heading and a tally are the least a log can hold; front() and begin() + 1
                // below rely on it.
                ASSERT_GE(log.size(), 2u);
                EXPECT_EQ(" x2816 write img.bin on sim:" + std::string(NAMES[i]),
                          log.front().substr(19));
                // Not passed through AsBoardLines: the log is expected to keep the "x2816: " start
                // that a gang's stderr replaces with the port.
                std::vector<std::string> want = Lines(MaskTimes(solo.err));
                want.push_back(row.tally);
                EXPECT_EQ(want, std::vector<std::string>(log.begin() + 1, log.end()));
            }
        }
        EXPECT_EQ(lines.size() - 1, boardLines) << r.err; // every other line names its board
    }
}

// With one port in the list, stderr must be the bare message with neither port prefix nor tally,
// and the log only a heading and that message.
TEST(X2816GangTest, OneBoardWithALogPrintsAsAlways) {
    ToolFolder folder;
    folder.Write("img.bin", IMAGE);
    folder.Write("chip.bin", ERASED);
    const ToolResult r = folder.Run(
        {"-p", "sim:chip.bin", "write", "img.bin", "-d", "0", "--length", "4", "--log", "logs"},
        {"X2816SIM_WRITE_CYCLE_US=0"});
    EXPECT_EQ(0, r.exitCode);
    EXPECT_EQ("wrote and verified 4 bytes at 0x000 in T\n", MaskTimes(r.err));
    const Bytes log = folder.Read("logs/sim_chip.bin.log");
    const std::vector<std::string> lines = Lines(MaskTimes(std::string(log.begin(), log.end())));
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("wrote and verified 4 bytes at 0x000 in T", lines[1]);
}

// Mixes a sound board, one with a stuck bit and one with a refused file, so the translated tally
// shows both kinds of failure. The exit code is 1, as a difference outweighs a failed open.
TEST(X2816GangTest, TheTallyInRussian) {
    ToolFolder folder;
    folder.Write("img.bin", IMAGE);
    folder.Write("bad.bin", Bytes(100, 0));
    const ToolResult r = folder.Run(
        {"-p", "sim:a.bin,sim:b.bin,sim:bad.bin", "write", "img.bin", "-d", "0", "--length", "16"},
        {"X2816SIM_WRITE_CYCLE_US=0", "X2816SIM_FAULT_1=stuckbit:0:0", "LANG=ru_RU.UTF-8"});
    EXPECT_EQ(1, r.exitCode);
    EXPECT_EQ("ПЗУ записано и проверено на 1 из 3 плат; sim:b.bin: данные не совпадают; "
              "sim:bad.bin: не удалось открыть (sim: bad.bin — не файл ПЗУ в 2048 байт: файл не "
              "изменён, ничего не сделано)",
              Lines(r.err).back());
    EXPECT_EQ(std::vector<std::string>{"записано и проверено 16 байт с адреса 0x000 за T"},
              LinesOf(MaskTimes(r.err), "sim:a.bin: "));
}

// A stop signal in the middle: every board finishes its current byte, is
// left at rest and says how far it got; the chip files hold exactly that.
TEST(X2816GangTest, AStopSignalStopsEveryBoardAfterItsCurrentByte) {
    ToolFolder folder;
    folder.Write("img.bin", IMAGE);
    std::string ports;
    // Not 0 as in the other tests: the write has to last long enough for the signal to arrive
    // before all 2048 bytes are done.
    std::vector<std::string> env{"X2816SIM_WRITE_CYCLE_US=500"};
    const size_t boards = 3;
    for (size_t i = 0; i < boards; ++i) {
        folder.Write(NAMES[i], ERASED);
        ports += (i ? ",sim:" : "sim:") + std::string(NAMES[i]);
        env.push_back("X2816SIM_TRACE_" + std::to_string(i) + "=" +
                      folder.Path(std::string("trace-") + NAMES[i]));
    }
    const auto child = folder.Start({"-p", ports, "write", "img.bin", "-d", "2"}, env);
    // Polls the traces until each board has programmed at least 50 bytes, so the signal finds them
    // all in mid-write. It also keeps n - 1 below from wrapping round at zero.
    ASSERT_TRUE(WaitFor(
        [&] {
            for (size_t i = 0; i < boards; ++i)
                if (TraceSoFar(folder.Path(std::string("trace-") + NAMES[i])).programmed < 50)
                    return false;
            return true;
        },
        std::chrono::seconds(20)));
    child->Signal(SIGTERM);
    const ToolResult r = folder.Wait(*child);
    // 128 plus 15, the number of SIGTERM, as shells report a process ended by that signal.
    EXPECT_EQ(143, r.exitCode);

    std::string tally = "0 of 3 boards written and verified";
    for (size_t i = 0; i < boards; ++i) {
        SCOPED_TRACE(NAMES[i]);
        const std::string port = "sim:" + std::string(NAMES[i]);
        // Read again after the process has ended, since boards may have programmed more bytes
        // between the last poll and the stop.
        const TraceSoFar trace(folder.Path(std::string("trace-") + NAMES[i]));
        const uint32_t n = trace.programmed;
        EXPECT_LT(n, CHIP);
        // With n = 50 the line reads "interrupted: 50 of 2048 bytes programmed, up to 0x031": the
        // last address is n - 1, as writing starts at 0.
        char line[96];
        std::snprintf(line, sizeof line, "interrupted: %u of 2048 bytes programmed, up to 0x%03X",
                      n, n - 1);
        EXPECT_EQ(std::vector<std::string>{line}, LinesOf(r.err, port + ": "));
        EXPECT_EQ(CTRL_IDLE, trace.registers.control);
        EXPECT_TRUE(trace.registers.addressHigh & WRITE_STROBE_BIT);
        EXPECT_EQ("W 37A 04", trace.lastLine);
        // n comes from the trace, so the trace, the printed message and the chip file must all
        // agree on one count.
        Bytes want = ERASED;
        std::copy(IMAGE.begin(), IMAGE.begin() + n, want.begin());
        EXPECT_EQ(want, folder.Read(NAMES[i]));
        tally += "; " + port + ": interrupted";
    }
    EXPECT_EQ(tally, Lines(r.err).back());
}

} // namespace
