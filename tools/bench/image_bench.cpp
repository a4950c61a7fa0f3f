// The record readers on large inputs, the real x2816 started as a process:
// `checksum FILE` beside srec_cat keeping the same 2 KiB block of the same
// file; then the inputs that once cost time or memory out of proportion: the
// same data twice in one file (at growing sizes, and a stop while it loads),
// one-byte records at every other address, `read --file-offset` into an
// existing record file, and records and raw bytes on stdin through a pipe.
// Prints the best wall time of three runs (one for the largest inputs) and
// the peak memory (ru_maxrss of the child). It asserts nothing.
//   build/bench/tools/bench/image_bench [--mb 50] [--repeat-mb 40,80,160]
//     [--sparse-records 4194304] [--merge-mb 23] [--stdin-mb 80] [--big-stdin-mb 2000]
// (a lone number is --mb, as before).
#include <fcntl.h>
#include <signal.h>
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
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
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

// feed, when given, writes the child's stdin from a process of its own, so
// that the input is a pipe and its making costs the child nothing.
// stopAfter: SIGINT that long after the start; seconds then counts from it.
Figures RunOnce(std::vector<std::string> args, const std::function<void(int)> &feed = nullptr,
                double stopAfter = 0) {
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    pid_t feeder = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (feed) {
        if (pipe(pipeFds) != 0)
            std::exit(1);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    }
    const auto start = std::chrono::steady_clock::now();
    pid_t child;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror(argv[0]);
        std::exit(1);
    }
    if (feed) {
        close(pipeFds[0]);
        feeder = fork();
        if (feeder == 0) {
            signal(SIGPIPE, SIG_DFL);
            feed(pipeFds[1]);
            _exit(0);
        }
        close(pipeFds[1]);
    }
    auto from = start;
    if (stopAfter > 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(stopAfter));
        from = std::chrono::steady_clock::now();
        kill(child, SIGINT);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    if (feeder > 0) {
        kill(feeder, SIGTERM); // a feeder the tool stopped reading
        waitpid(feeder, nullptr, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    return {std::chrono::duration<double>(end - from).count(), usage.ru_maxrss,
            WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

Figures Best(const std::vector<std::string> &args, const std::function<void(int)> &feed = nullptr,
             int runs = 3) {
    Figures best;
    for (int run = 0; run < runs; ++run) {
        const Figures f = RunOnce(args, feed);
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

// Text made a piece at a time, into a file or a pipe, so that no input of
// any size is ever held here.
class TextOut {
  public:
    explicit TextOut(std::FILE *file) : file_(file) {}
    ~TextOut() { Flush(); }
    std::string &Text() { return text_; }
    uint64_t Size() const { return written_ + text_.size(); }
    bool Put() { // after each record
        return text_.size() < (1u << 20) || Flush();
    }
    bool Flush() {
        const bool ok = std::fwrite(text_.data(), 1, text_.size(), file_) == text_.size();
        written_ += text_.size();
        text_.clear();
        return ok;
    }

  private:
    std::FILE *file_;
    std::string text_;
    uint64_t written_ = 0;
};

void AppendPage(std::string &text, unsigned address) {
    const uint8_t page[2] = {static_cast<uint8_t>(address >> 24),
                             static_cast<uint8_t>(address >> 16)};
    AppendIntelRecord(text, 0, 4, page, 2);
}

// Random data from address 0 on, 16 bytes a record, until the text has size
// bytes; as srec_cat would write it, with an end record unless told not to.
void BigText(bool intel, uint64_t size, TextOut &out, bool end = true) {
    std::mt19937 random(2816);
    const uint64_t start = out.Size();
    if (!intel)
        out.Text() += "S00600004844521B\n"; // header "HDR"
    uint8_t data[16];
    for (unsigned address = 0; out.Size() - start < size; address += 16) {
        for (uint8_t &b : data)
            b = static_cast<uint8_t>(random());
        if (!intel) {
            AppendS3Record(out.Text(), address, data, 16);
        } else {
            if ((address & 0xFFFF) == 0)
                AppendPage(out.Text(), address);
            AppendIntelRecord(out.Text(), address, 0, data, 16);
        }
        if (!out.Put())
            return;
    }
    if (end)
        out.Text() += intel ? ":00000001FF\n" : "S70500000000FA\n";
}

// Half the size of data, then the same records again: every address twice.
void TwiceText(uint64_t size, TextOut &out) {
    BigText(true, size / 2, out, false);
    BigText(true, size / 2, out, false);
    out.Text() += ":00000001FF\n";
}

// One-byte records at every other address from 0.
void SparseText(uint64_t records, TextOut &out) {
    for (uint64_t i = 0; i < records; ++i) {
        const auto address = static_cast<unsigned>(2 * i);
        if ((address & 0xFFFF) == 0)
            AppendPage(out.Text(), address);
        const uint8_t byte = static_cast<uint8_t>(i * 7);
        AppendIntelRecord(out.Text(), address, 0, &byte, 1);
        if (!out.Put())
            return;
    }
    out.Text() += ":00000001FF\n";
}

// Made by a child: a child's peak memory counts the memory of the process it
// was started from, so this one stays small.
bool MakeFile(const std::string &path, const std::function<void(TextOut &)> &make) {
    const pid_t maker = fork();
    if (maker == 0) {
        std::FILE *file = std::fopen(path.c_str(), "wb");
        if (!file)
            _exit(1);
        bool ok;
        {
            TextOut out(file);
            make(out);
            ok = out.Flush();
        }
        _exit(std::fclose(file) == 0 && ok ? 0 : 1);
    }
    int status = 0;
    waitpid(maker, &status, 0);
    return maker > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A feeder for RunOnce: what make writes goes into the pipe.
std::function<void(int)> Feed(std::function<void(TextOut &)> make) {
    return [make](int fd) {
        std::FILE *pipe = fdopen(fd, "wb");
        TextOut out(pipe);
        make(out);
        out.Flush();
        std::fclose(pipe);
    };
}

void Row(const char *what, const Figures &f) {
    std::printf("  %-44s %7.3f s %8.1f MiB%s\n", what, f.seconds, f.peakKiB / 1024.0,
                f.exitCode ? "  FAILED" : "");
}

struct Sizes {
    uint64_t mb = 50;
    std::vector<uint64_t> repeatMb = {40, 80, 160};
    uint64_t sparseRecords = uint64_t{4} << 20;
    uint64_t mergeMb = 23;
    uint64_t stdinMb = 80;
    uint64_t bigStdinMb = 2000;
};

bool ParseSizes(int argc, char **argv, Sizes &sizes) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (i == 1 && argc == 2 && name.find_first_not_of("0123456789") == std::string::npos) {
            sizes.mb = std::strtoull(argv[1], nullptr, 10);
            return true;
        }
        if (i + 1 >= argc)
            return false;
        const char *value = argv[++i];
        if (name == "--mb")
            sizes.mb = std::strtoull(value, nullptr, 10);
        else if (name == "--sparse-records")
            sizes.sparseRecords = std::strtoull(value, nullptr, 10);
        else if (name == "--merge-mb")
            sizes.mergeMb = std::strtoull(value, nullptr, 10);
        else if (name == "--stdin-mb")
            sizes.stdinMb = std::strtoull(value, nullptr, 10);
        else if (name == "--big-stdin-mb")
            sizes.bigStdinMb = std::strtoull(value, nullptr, 10);
        else if (name == "--repeat-mb") {
            sizes.repeatMb.clear();
            std::stringstream list(value);
            for (std::string item; std::getline(list, item, ',');)
                sizes.repeatMb.push_back(std::strtoull(item.c_str(), nullptr, 10));
        } else
            return false;
    }
    return true;
}

constexpr uint64_t MB = 1000 * 1000;

} // namespace

int main(int argc, char **argv) {
    Sizes sizes;
    if (!ParseSizes(argc, argv, sizes)) {
        std::fprintf(stderr,
                     "usage: image_bench [--mb N] [--repeat-mb A,B,...] [--sparse-records N] "
                     "[--merge-mb N] [--stdin-mb N] [--big-stdin-mb N]\n");
        return 2;
    }
    char templ[] = "/tmp/x2816-image-bench-XXXXXX";
    if (!mkdtemp(templ))
        return 1;
    const std::string folder = templ;
    const auto made = [](const std::string &path) {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? st.st_size / 1e6 : 0.0;
    };
    for (const bool intel : {true, false}) {
        const std::string path = folder + (intel ? "/big.hex" : "/big.s37");
        if (!MakeFile(path, [&](TextOut &out) { BigText(intel, sizes.mb * MB, out); })) {
            std::fprintf(stderr, "cannot make %s\n", path.c_str());
            return 1;
        }
        std::printf("%s, %.1f MB, the block 0x0-0x7FF:\n", intel ? "Intel HEX" : "S-records (S3)",
                    made(path));
        const Figures ours = Best({X2816_PATH, "-q", "checksum", path});
        const Figures theirs = Best({"srec_cat", path, intel ? "-intel" : "-motorola", "-crop", "0",
                                     "0x800", "-o", "/dev/null", "-binary"});
        const Figures floor = Best({"true"});
        Row("x2816 checksum FILE", ours);
        Row("srec_cat FILE -crop 0 0x800 -o /dev/null", theirs);
        Row("true (the floor of the peak memory)", floor);
        std::printf("  %-44s %7.2f\n", "time, x2816 / srec_cat", ours.seconds / theirs.seconds);
        std::remove(path.c_str());
    }

    // The same data twice: the time must grow with the size, not its square.
    std::printf("Intel HEX, the same data twice (every address repeated), checksum FILE:\n");
    std::string largest;
    for (const uint64_t mb : sizes.repeatMb) {
        const std::string path = folder + "/twice-" + std::to_string(mb) + ".hex";
        MakeFile(path, [&](TextOut &out) { TwiceText(mb * MB, out); });
        const Figures f = Best({X2816_PATH, "-q", "checksum", path});
        char what[64];
        std::snprintf(what, sizeof what, "%.0f MB (%.3f s per 100 MB)", made(path),
                      f.seconds / made(path) * 100);
        Row(what, f);
        if (!largest.empty())
            std::remove(largest.c_str());
        largest = path;
    }
    if (!largest.empty()) {
        const Figures stop = RunOnce({X2816_PATH, "-q", "checksum", largest}, nullptr, 0.3);
        std::printf("  %-44s %7.3f s after the signal, exit %d\n", "SIGINT 0.3 s into the largest",
                    stop.seconds, stop.exitCode);
        std::remove(largest.c_str());
    }

    std::printf("Memory (each at most 32 MB is the goal):\n");
    {
        const std::string path = folder + "/sparse.hex";
        MakeFile(path, [&](TextOut &out) { SparseText(sizes.sparseRecords, out); });
        char what[80];
        std::snprintf(what, sizeof what, "%llu one-byte records, every other address",
                      static_cast<unsigned long long>(sizes.sparseRecords));
        Row(what, Best({X2816_PATH, "-q", "checksum", path}));
        std::remove(path.c_str());
    }
    {
        const std::string path = folder + "/existing.hex";
        MakeFile(path, [&](TextOut &out) { BigText(true, sizes.mergeMb * MB, out); });
        char what[80];
        std::snprintf(what, sizeof what, "read --file-offset 0x100000 into %.0f MB HEX",
                      made(path));
        Row(what, Best({X2816_PATH, "-q", "-p", "sim:" + folder + "/chip.bin", "read", path,
                        "--file-offset", "0x100000"}));
        std::remove(path.c_str());
        std::remove((folder + "/chip.bin").c_str());
    }
    {
        char what[80];
        std::snprintf(what, sizeof what, "%llu MB of records on stdin (a pipe)",
                      static_cast<unsigned long long>(sizes.stdinMb));
        Row(what, Best({X2816_PATH, "-q", "checksum", "-f", "ihex", "-"},
                       Feed([&](TextOut &out) { BigText(true, sizes.stdinMb * MB, out); })));
        std::snprintf(what, sizeof what, "%llu MB of records on stdin (a pipe)",
                      static_cast<unsigned long long>(sizes.bigStdinMb));
        Row(what, Best({X2816_PATH, "-q", "checksum", "-f", "ihex", "-"},
                       Feed([&](TextOut &out) { BigText(true, sizes.bigStdinMb * MB, out); }), 1));
        std::snprintf(what, sizeof what, "%llu MB of raw bytes on stdin (a pipe)",
                      static_cast<unsigned long long>(sizes.bigStdinMb));
        Row(what, Best({X2816_PATH, "-q", "checksum", "-"}, Feed([&](TextOut &out) {
                           for (uint64_t at = 0; at < sizes.bigStdinMb * MB; at += 1u << 20) {
                               out.Text().append(1u << 20, static_cast<char>(at >> 20));
                               if (!out.Flush())
                                   return;
                           }
                       }),
                       1));
    }
    rmdir(folder.c_str());
    return 0;
}
