// Times the real x2816 on the simulated board in its own process (-p sim:FILE)
// and prints the figures; it asserts nothing. Write cycle 5 ms, delay 10 ms:
//   a whole chip written plainly, against 2048 x 10 ms; the read and the
//   verify of the whole chip; --poll, --skip-same with 16 bytes changed, and
//   --skip-same on a chip already right, each against the plain write.
//   build/host/tools/bench/x2816_bench [x2816]
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern char **environ;

namespace {

constexpr size_t CHIP = 0x800;
constexpr double DELAY_S = 0.010;

std::string folder;
std::string tool = X2816_PATH;

void WriteFile(const std::string &name, const std::vector<uint8_t> &bytes) {
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Wall time of one run of x2816, start to exit, in seconds; its exit code in rc.
double Run(const std::vector<std::string> &args, int &rc) {
    std::vector<std::string> all{tool, "-q", "-p", "sim:" + folder + "/chip.bin"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &a : all)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t child;
    if (posix_spawn(&child, tool.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return std::chrono::duration<double>(end - start).count();
}

double Timed(const char *what, const std::vector<std::string> &args) {
    int rc = 0;
    const double s = Run(args, rc);
    std::printf("  %-44s %8.3f s  (exit %d)\n", what, s, rc);
    return s;
}

} // namespace

int main(int argc, char **argv) {
    if (argc > 1)
        tool = argv[1];
    char templ[] = "/tmp/x2816-bench-XXXXXX";
    if (!mkdtemp(templ))
        return 1;
    folder = templ;
    setenv("X2816SIM_WRITE_CYCLE_US", "5000", 1);

    std::mt19937 random(2816);
    std::vector<uint8_t> image(CHIP);
    for (uint8_t &b : image)
        b = static_cast<uint8_t>(random());
    WriteFile("img.bin", image);
    const std::string img = folder + "/img.bin";
    const std::vector<uint8_t> erased(CHIP, 0xFF);

    std::printf("x2816 on the in-process simulated board, write cycle 5 ms, delay 10 ms:\n");
    WriteFile("chip.bin", erased);
    const double plain = Timed("write, whole chip", {"write", img});
    std::printf("  %-44s %8.4f\n", "  against 2048 x 10 ms", plain / (CHIP * DELAY_S));
    Timed("read, whole chip", {"read", folder + "/out.bin"});
    Timed("verify, whole chip", {"verify", img});

    WriteFile("chip.bin", erased);
    const double poll = Timed("write --poll, whole chip", {"write", img, "--poll"});
    std::printf("  %-44s %8.4f\n", "  against the plain write", poll / plain);

    std::vector<uint8_t> changed = image;
    for (size_t i = 0; i < 16; ++i)
        changed[i * 127] ^= 0x5A;
    WriteFile("chip.bin", changed);
    const double skip = Timed("write --skip-same, 16 bytes differ", {"write", img, "--skip-same"});
    std::printf("  %-44s %8.4f\n", "  against the plain write", skip / plain);

    const double same =
        Timed("write --skip-same, chip already right", {"write", img, "--skip-same"});
    std::printf("  %-44s %8.4f\n", "  against the plain write", same / plain);

    std::remove((folder + "/img.bin").c_str());
    std::remove((folder + "/chip.bin").c_str());
    std::remove((folder + "/out.bin").c_str());
    rmdir(folder.c_str());
    return 0;
}
