// Times the real x2816 and prints the figures; it asserts nothing. Two ports:
// the simulated board in the tool's own process (-p sim:FILE), and the real
// ppdev adapter over the fake /dev/parport0 (LD_PRELOAD). Write cycle 5 ms,
// delay 10 ms, each: a whole chip written plainly, against 2048 x 10 ms; the
// read and the verify of the whole chip; --poll, --skip-same with 16 bytes
// changed, and --skip-same on a chip already right, against the plain write;
// beside each wall time the CPU time the tool used (user and system).
// Then `--chip 6116 test-board` on a sound board with a RAM in the socket: its
// time, and its length in port accesses (from the board's trace). Then page
// writes on an m28c16 (3 ms cycle, 64-byte pages): a whole chip in pages
// against the same chip polled byte by byte (--no-page), and the pages mended
// after a stall over several writes on the idle machine and with every core
// kept busy by spinning threads of this process. Last, a whole chip on four
// boards at once (-p PORT,PORT,...) against one board, on four simulated
// boards and on four fake devices, with the CPU per board.
//   build/host/tools/bench/x2816_bench [sim|ppdev|pages|gang]
#include "tests/support/child_process.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t CHIP = 0x800;
constexpr double DELAY_S = 0.010;

using Bytes = std::vector<uint8_t>;

struct PortUnderTest {
    const char *name;
    std::vector<std::string> args; // -p and its value
    std::vector<std::string> env;
};

std::string folder;

void WriteFile(const std::string &name, const Bytes &bytes) {
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

struct RunTimes {
    double wallS; // start to exit
    double cpuS;  // user and system time of the child
};

RunTimes Run(const PortUnderTest &port, const std::vector<std::string> &args, int &rc,
             bool quiet = true) {
    std::vector<std::string> argv{X2816_PATH};
    if (quiet)
        argv.push_back("-q");
    argv.insert(argv.end(), port.args.begin(), port.args.end());
    argv.insert(argv.end(), args.begin(), args.end());
    const auto start = std::chrono::steady_clock::now();
    ChildProcess child(argv, port.env, folder + "/run");
    if (!child.Started()) {
        std::fprintf(stderr, "cannot start %s\n", X2816_PATH);
        std::exit(1);
    }
    rc = child.Wait(std::chrono::minutes(5));
    const auto end = std::chrono::steady_clock::now();
    return {std::chrono::duration<double>(end - start).count(), child.CpuSeconds()};
}

// Prints the wall time, the CPU time and its share of the wall time (per
// board, for several); returns the wall time.
double Timed(const PortUnderTest &port, const char *what, const std::vector<std::string> &args,
             int boards = 1) {
    int rc = 0;
    const RunTimes t = Run(port, args, rc);
    std::printf("  %-40s %8.3f s  CPU %7.3f s (%5.1f %%%s)%s\n", what, t.wallS, t.cpuS,
                100.0 * t.cpuS / t.wallS / boards, boards > 1 ? " a board" : "",
                rc ? "  FAILED" : "");
    return t.wallS;
}

void Ratio(const char *against, double ratio) {
    std::printf("  %-40s %8.4f\n", against, ratio);
}

void Measure(const PortUnderTest &port, const Bytes &image) {
    const std::string img = folder + "/img.bin";
    const Bytes erased(CHIP, 0xFF);
    std::printf("x2816 -p %s, write cycle 5 ms, delay 10 ms:\n", port.name);
    WriteFile("chip.bin", erased);
    const double plain = Timed(port, "write, whole chip", {"write", img});
    Ratio("  against 2048 x 10 ms", plain / (CHIP * DELAY_S));
    Timed(port, "read, whole chip", {"read", folder + "/out.bin"});
    Timed(port, "verify, whole chip", {"verify", img});

    WriteFile("chip.bin", erased);
    Ratio("write --poll: against the plain write",
          Timed(port, "write --poll, whole chip", {"write", img, "--poll"}) / plain);

    Bytes changed = image;
    for (size_t i = 0; i < 16; ++i)
        changed[i * 127] ^= 0x5A;
    WriteFile("chip.bin", changed);
    Ratio("  against the plain write",
          Timed(port, "write --skip-same, 16 bytes differ", {"write", img, "--skip-same"}) / plain);
    Ratio("  against the plain write",
          Timed(port, "write --skip-same, chip already right", {"write", img, "--skip-same"}) /
              plain);
}

void MeasureBoardTest(const PortUnderTest &port) {
    const bool sim = port.args[1] != "/dev/parport0";
    const std::string prefix = sim ? "X2816SIM_" : "FAKE_PARPORT_";
    PortUnderTest ram = port;
    ram.env.push_back(prefix + "PART=6116");
    std::printf("x2816 -p %s --chip 6116 test-board:\n", port.name);
    Timed(ram, "test-board, sound board", {"--chip", "6116", "test-board"});
    const std::string trace = folder + "/trace.txt";
    ram.env.push_back(prefix + "TRACE=" + trace);
    int rc = 0;
    Run(ram, {"--chip", "6116", "test-board"}, rc);
    std::ifstream in(trace);
    std::string line;
    unsigned long accesses = 0;
    while (std::getline(in, line))
        accesses += !line.empty() && line[0] != '#' ? 1 : 0;
    std::printf("  %-40s %8lu\n", "port accesses", accesses);
    std::remove(trace.c_str());
}

// Four boards at once against one: the whole chip, write cycle 5 ms, delay 10 ms.
void MeasureGang(bool sim, const std::vector<std::string> &preload) {
    constexpr int BOARDS = 4;
    auto chip = [](int i) { return "gang" + std::to_string(i) + ".bin"; };
    auto port = [&](int i) {
        return sim ? "sim:" + folder + "/" + chip(i) : "/dev/parport" + std::to_string(i);
    };
    std::vector<std::string> env{"X2816SIM_WRITE_CYCLE_US=5000"};
    if (!sim) {
        env = preload;
        env.push_back("FAKE_PARPORT_WRITE_CYCLE_US=5000");
        for (int i = 0; i < BOARDS; ++i)
            env.push_back("FAKE_PARPORT_CHIP_" + std::to_string(i) + "=" + folder + "/" + chip(i));
    }
    std::string all;
    for (int i = 0; i < BOARDS; ++i)
        all += (i ? "," : "") + port(i);
    const PortUnderTest one{"", {"-p", port(0)}, env}, four{"", {"-p", all}, env};
    std::printf("x2816 -p PORT,PORT,PORT,PORT (%s), write cycle 5 ms, delay 10 ms:\n",
                sim ? "sim:FILE" : "fake /dev/parport0-3");
    const std::string img = folder + "/img.bin";
    const Bytes erased(CHIP, 0xFF);
    WriteFile(chip(0), erased);
    const double alone = Timed(one, "write, whole chip, one board", {"write", img});
    for (int i = 0; i < BOARDS; ++i)
        WriteFile(chip(i), erased);
    Ratio("  against one board",
          Timed(four, "write, whole chip, four boards", {"write", img}, BOARDS) / alone);
    for (int i = 0; i < BOARDS; ++i)
        std::remove((folder + "/" + chip(i)).c_str());
}

// "(3 mended after a stall)" in the summary, else 0.
int MendedIn(const std::string &summary) {
    const size_t at = summary.find(" mended after a stall");
    if (at == std::string::npos)
        return 0;
    const size_t open = summary.rfind('(', at);
    return std::atoi(summary.c_str() + open + 1);
}

void MeasurePages(const PortUnderTest &base) {
    const bool sim = base.args[1] != "/dev/parport0";
    const std::string prefix = sim ? "X2816SIM_" : "FAKE_PARPORT_";
    PortUnderTest port = base;
    // The first of a name wins: the part's 3 ms cycle over the 5 ms of the other rows.
    port.env.insert(port.env.begin(), {prefix + "PART=m28c16", prefix + "WRITE_CYCLE_US=3000"});
    const std::string img = folder + "/img.bin";
    const Bytes erased(CHIP, 0xFF);
    std::printf("x2816 -p %s --chip m28c16 (write cycle 3 ms, 64-byte pages):\n", base.name);
    WriteFile("chip.bin", erased);
    const double pages =
        Timed(port, "write, whole chip in pages", {"--chip", "m28c16", "write", img});
    WriteFile("chip.bin", erased);
    const double bytes = Timed(port, "write --no-page, polled byte by byte",
                               {"--chip", "m28c16", "write", img, "--no-page"});
    Ratio("  pages against bytes", pages / bytes);
    // The CPU every run spends whatever it writes: the start, the file, the read-back.
    Timed(port, "verify, whole chip (the fixed part)", {"--chip", "m28c16", "verify", img});

    constexpr int WRITES = 20;
    auto mended = [&](const char *what) {
        int total = 0, failed = 0;
        double wall = 0;
        for (int i = 0; i < WRITES; ++i) {
            WriteFile("chip.bin", erased);
            int rc = 0;
            wall += Run(port, {"--chip", "m28c16", "write", img}, rc, false).wallS;
            total += MendedIn(ReadFile(folder + "/run.err"));
            failed += rc != 0;
        }
        std::printf("  %-40s %8d of %d pages, %.3f s a write%s\n", what, total, WRITES * 32,
                    wall / WRITES, failed ? "  FAILED" : "");
    };
    mended("mended, 20 writes, idle");
    std::atomic<bool> stop{false};
    std::vector<std::thread> load;
    for (unsigned i = 0; i < 2 * std::thread::hardware_concurrency(); ++i)
        load.emplace_back([&stop] {
            while (!stop) {
            }
        });
    mended("mended, 20 writes, 2 spinners a core");
    stop = true;
    for (std::thread &t : load)
        t.join();
}

} // namespace

int main(int argc, char **argv) {
    const std::string only = argc > 1 ? argv[1] : "";
    char templ[] = "/tmp/x2816-bench-XXXXXX";
    if (!mkdtemp(templ))
        return 1;
    folder = templ;
    const std::string chip = folder + "/chip.bin";

    std::mt19937 random(2816);
    Bytes image(CHIP);
    for (uint8_t &b : image)
        b = static_cast<uint8_t>(random());
    WriteFile("img.bin", image);

    const char *asan = std::getenv("ASAN_OPTIONS");
    // The sanitizer runtime need not come first when the fake is preloaded.
    const std::vector<std::string> preload{"LD_PRELOAD=" FAKE_PARPORT_LIBRARY,
                                           std::string("ASAN_OPTIONS=") +
                                               (asan ? asan + std::string(":") : "") +
                                               "verify_asan_link_order=0"};
    std::vector<std::string> fake = preload;
    fake.insert(fake.end(), {"FAKE_PARPORT_CHIP=" + chip, "FAKE_PARPORT_WRITE_CYCLE_US=5000"});
    const PortUnderTest ports[] = {
        {"sim:FILE", {"-p", "sim:" + chip}, {"X2816SIM_WRITE_CYCLE_US=5000"}},
        {"/dev/parport0 (fake)", {"-p", "/dev/parport0"}, fake},
    };
    auto wanted = [&](const PortUnderTest &port) {
        const bool sim = port.args[1] != "/dev/parport0";
        return only.empty() || (only == "sim" && sim) || (only == "ppdev" && !sim);
    };
    for (const PortUnderTest &port : ports)
        if (wanted(port))
            Measure(port, image);
    for (const PortUnderTest &port : ports)
        if (wanted(port))
            MeasureBoardTest(port);
    for (const PortUnderTest &port : ports)
        if (wanted(port) || only == "pages")
            MeasurePages(port);
    if (only.empty() || only == "gang") {
        MeasureGang(true, {});
        MeasureGang(false, preload);
    }

    for (const char *name : {"img.bin", "chip.bin", "out.bin", "run.out", "run.err"})
        std::remove((folder + "/" + name).c_str());
    rmdir(folder.c_str());
    return 0;
}
