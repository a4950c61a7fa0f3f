// The record readers on a large file: the real x2816's `checksum FILE` and
// srec_cat keeping the same 2 KiB block of the same file, each started as a
// process; prints the best wall time of three runs and the peak memory
// (ru_maxrss of the child). It asserts nothing.
//   build/release/tools/bench/image_bench [megabytes, default 50]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

extern char **environ;

namespace {

// The defaults serve as the starting values Best merges into. peakKiB is in KiB because Linux
// reports ru_maxrss in that unit, and exitCode is -1 when the child did not exit normally.
struct Figures {
    double seconds = 0;
    long peakKiB = 0;
    int exitCode = 0;
};

// Takes args by value: argv needs writable char pointers, and they point into these strings, so
// args must stay unchanged until the spawn.
Figures RunOnce(std::vector<std::string> args) {
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // Started before the spawn, so the time includes process creation and loading as well as the
    // work.
    const auto start = std::chrono::steady_clock::now();
    pid_t child;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror(argv[0]);
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    // wait4 reaps this child and returns its own usage; RUSAGE_CHILDREN would give the largest
    // peak among all children waited for so far.
    wait4(child, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss,
            WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// Keeps the shortest time but the highest peak. Exit codes are OR-ed, so one failing run leaves
// the result non-zero even if the others succeed.
Figures Best(const std::vector<std::string> &args) {
    Figures best;
    for (int run = 0; run < 3; ++run) {
        const Figures f = RunOnce(args);
        // best.seconds starts at 0, which no run could beat, so the first run is taken
        // unconditionally.
        if (run == 0 || f.seconds < best.seconds)
            best.seconds = f.seconds;
        best.peakKiB = std::max(best.peakKiB, f.peakKiB);
        best.exitCode |= f.exitCode;
    }
    return best;
}

void AppendHexDigits(std::string &out, unsigned value, int digits) {
    static const char kDigits[] = "0123456789ABCDEF";
    // Highest digit first, zero-padded: 0x800 in 4 digits uses shifts 12, 8, 4, 0 and gives
    // "0800". Bits above the requested digits are dropped.
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += kDigits[(value >> shift) & 0xF];
}

void AppendIntelRecord(std::string &out, unsigned offset, unsigned type, const uint8_t *data,
                       unsigned count) {
    // offset may be a full address: only the sum modulo 0x100 matters, so the excess high bits
    // cancel out.
    unsigned sum = count + (offset >> 8) + offset + type;
    out += ':';
    AppendHexDigits(out, count, 2);
    AppendHexDigits(out, offset & 0xFFFF, 4);
    AppendHexDigits(out, type, 2);
    for (unsigned i = 0; i < count; ++i) {
        AppendHexDigits(out, data[i], 2);
        sum += data[i];
    }
    // Two's complement of the byte sum. Data 00 01 in a type 4 record sums to 2 + 4 + 1 = 7,
    // giving F9; the outer modulo turns 0x100 into 00 when the sum is a multiple of 256.
    AppendHexDigits(out, (0x100 - sum % 0x100) % 0x100, 2);
    out += '\n';
}

void AppendS3Record(std::string &out, unsigned address, const uint8_t *data, unsigned count) {
    // The length covers the four address bytes, the data and the checksum: 16 data bytes give 21,
    // written as 15.
    const unsigned length = 4 + count + 1;
    unsigned sum = length + (address >> 24) + (address >> 16 & 0xFF) + (address >> 8 & 0xFF) +
                   (address & 0xFF);
    out += "S3";
    AppendHexDigits(out, length, 2);
    AppendHexDigits(out, address, 8);
    for (unsigned i = 0; i < count; ++i) {
        AppendHexDigits(out, data[i], 2);
        sum += data[i];
    }
    // One's complement here, unlike the Intel record.
    AppendHexDigits(out, ~sum & 0xFF, 2);
    out += '\n';
}

// Random data from address 0 on, 16 bytes a record, until the text has size
// bytes; as srec_cat would write it, with an end record.
std::string BigFile(bool intel, size_t size) {
    // The fixed seed makes every run of the bench produce the same data.
    std::mt19937 random(2816);
    std::string text = intel ? "" : "S00600004844521B\n"; // header "HDR"
    text.reserve(size + 64);
    uint8_t data[16];
    for (unsigned address = 0; text.size() < size; address += 16) {
        for (uint8_t &b : data)
            b = static_cast<uint8_t>(random());
        if (!intel) {
            AppendS3Record(text, address, data, 16);
            continue;
        }
        // A data record holds just 16 address bits, so each 64 KiB page, the first included, opens
        // with a type 4 record carrying the upper 16. At 0x10000 its data is 00 01.
        if ((address & 0xFFFF) == 0) {
            const uint8_t page[2] = {static_cast<uint8_t>(address >> 24),
                                     static_cast<uint8_t>(address >> 16)};
            AppendIntelRecord(text, 0, 4, page, 2);
        }
        AppendIntelRecord(text, address, 0, data, 16);
    }
    text += intel ? ":00000001FF\n" : "S70500000000FA\n";
    return text;
}

void Row(const char *what, const Figures &f) {
    std::printf("  %-44s %7.3f s %8.1f MiB%s\n", what, f.seconds, f.peakKiB / 1024.0,
                f.exitCode ? "  FAILED" : "");
}

} // namespace

int main(int argc, char **argv) {
    const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
    char templ[] = "/tmp/x2816-image-bench-XXXXXX";
    // mkdtemp fills in the X's in place, so templ must be a writable array.
    if (!mkdtemp(templ))
        return 1;
    const std::string folder = templ;
    for (const bool intel : {true, false}) {
        const std::string path = folder + (intel ? "/big.hex" : "/big.s37");
        // Made by a child: a child's peak memory counts the memory of the
        // process it was started from, so this one stays small.
        const pid_t maker = fork();
        if (maker == 0) {
            const std::string text = BigFile(intel, megabytes * 1000 * 1000);
            std::FILE *file = std::fopen(path.c_str(), "wb");
            // fclose belongs to the success test because buffered data may fail to be written only
            // then. _exit skips the stdio flush, which would otherwise print output inherited from
            // the parent a second time.
            _exit(file && std::fwrite(text.data(), 1, text.size(), file) == text.size() &&
                          std::fclose(file) == 0
                      ? 0
                      : 1);
        }
        int status = 0;
        waitpid(maker, &status, 0);
        struct stat made {};
        if (status != 0 || stat(path.c_str(), &made) != 0) {
            std::fprintf(stderr, "cannot make %s\n", path.c_str());
            return 1;
        }
        std::printf("%s, %.1f MB, the block 0x0-0x7FF:\n", intel ? "Intel HEX" : "S-records (S3)",
                    made.st_size / 1e6);
        const Figures ours = Best({X2816_PATH, "-q", "checksum", path});
        const Figures theirs = Best({"srec_cat", path, intel ? "-intel" : "-motorola", "-crop", "0",
                                     "0x800", "-o", "/dev/null", "-binary"});
        const Figures floor = Best({"true"});
        Row("x2816 checksum FILE", ours);
        Row("srec_cat FILE -crop 0 0x800 -o /dev/null", theirs);
        Row("true (the floor of the peak memory)", floor);
        // Below 1 means x2816 was the faster one.
        std::printf("  %-44s %7.2f\n", "time, x2816 / srec_cat", ours.seconds / theirs.seconds);
        std::remove(path.c_str());
    }
    // rmdir removes only an empty folder, hence the removal of each file at the end of its round.
    rmdir(folder.c_str());
    return 0;
}
