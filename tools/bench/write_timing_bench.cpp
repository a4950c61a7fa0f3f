// Times the program's commands on a whole chip, through the real dialog
// against the simulated board: a write of 2048 bytes at 10 ms per byte from
// the answer Yes to the result box (against the ideal 2048 x 10 ms), the wait
// after each programmed byte as the board's trace shows it, and the read and
// the compare of the whole chip. Not a test: it prints figures. Run it with
//   cd build/win32 && ../../cmake/wine-run.sh tools/bench/write_timing_bench.exe
// (the build folder's own Wine prefix, and a virtual display when there is none)
// (about a minute: the write runs twice, with the trace and without it).
#include "tests/support/wire_decoder.h"
#include "tests/ui/harness/board_trace.h"
#include "tests/ui/harness/command.h"
#include "tests/ui/harness/dialog_access.h"
#include "tests/ui/harness/program_run.h"
#include "ui/resource.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace ui_test;
using wire::ChipAccess;
using wire::ChipAccesses;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t CHIP_BYTES = 0x800;
constexpr uint32_t DELAY_MS = 10;
constexpr DWORD WRITE_TIMEOUT_MS = 120000;

const std::wstring QUESTION = L"Нажмите 'Да' для выполнения записи";
const std::wstring WRITTEN = L"Запись успешно завершена!";
const std::wstring READ_DONE = L"Данные успешно записаны в файл!";
const std::wstring SAME = L"Данные совпадают!";

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / frequency.QuadPart;
}

bool WriteBytes(const std::wstring &path, const Bytes &bytes) {
    std::ofstream out(std::filesystem::path(path), std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// What the trace tells of one write: for each programmed byte, the wait that
// followed it (from the access that ends the return to idle to the next access).
struct WritePhase {
    size_t programmed = 0;
    std::vector<uint64_t> waitsUs;
    // From each byte's write strobe to the next access: the simulated board
    // puts the byte into its mapped chip file in between.
    std::vector<uint64_t> afterStrobeUs;
    uint64_t firstByteUs = 0; // the first programmed byte's write strobe
    uint64_t lastWaitEndUs = 0;
    uint64_t lastAccessUs = 0; // the read-back check ends here
};

// Each programmed byte's wait and its strobe's time as the decoded trace shows them.
WritePhase ReadWritePhase(const std::vector<PortAccess> &trace) {
    WritePhase phase;
    for (const ChipAccess &a : ChipAccesses(trace)) {
        if (a.kind != ChipAccess::Program)
            continue;
        if (phase.programmed++ == 0)
            phase.firstByteUs = a.us;
        if (a.index + 1 < trace.size())
            phase.afterStrobeUs.push_back(trace[a.index + 1].us - a.us);
        if (a.waitUs >= 0) {
            phase.waitsUs.push_back(static_cast<uint64_t>(a.waitUs));
            phase.lastWaitEndUs = a.waitEndUs;
        }
    }
    if (!trace.empty())
        phase.lastAccessUs = trace.back().us;
    return phase;
}

struct Timed {
    bool ok = false;
    double seconds = 0; // from the click, or from the answer Yes, to the result box
    std::string detail;
};

// Clicks the command and times it to its result box, answering Yes to the question.
Timed TimeCommand(const ProgramRun &run, int id, const std::wstring &result) {
    Timed timed;
    double from = Now(), boxAt = 0;
    std::wstring shown;
    CommandOptions options;
    options.timeoutMs = WRITE_TIMEOUT_MS;
    options.answer = [&](const BoxInfo &box) {
        if (box.text == QUESTION) {
            from = Now();
            return IDYES;
        }
        boxAt = Now();
        shown = box.text;
        return IDOK;
    };
    const CommandResult outcome = RunCommand(run, id, options);
    timed.ok = outcome.finished && shown == result;
    timed.seconds = boxAt - from;
    if (!timed.ok)
        timed.detail = Describe(outcome);
    return timed;
}

bool StartOn(ProgramRun &run, const Bytes &chip, bool trace) {
    RunOptions options;
    options.chip = chip;
    if (!trace)
        options.environment = {{L"X2816SIM_TRACE", L""}}; // an empty value: no trace
    if (!run.Start(options)) {
        std::printf("cannot start the program: %s\n", run.Error().c_str());
        return false;
    }
    return true;
}

double Ms(uint64_t us) {
    return us / 1000.0;
}

bool BenchWrite(const Bytes &image, bool trace) {
    ProgramRun run;
    if (!StartOn(run, Bytes(CHIP_BYTES, 0xFF), trace))
        return false;
    const std::wstring file = run.Folder() + L"\\image.bin";
    if (!WriteBytes(file, image) || !SetText(run.Item(IDC_PATH), file) ||
        !SetText(run.Item(IDC_DELAY), std::to_wstring(DELAY_MS))) {
        std::printf("cannot prepare the write\n");
        return false;
    }
    const Timed write = TimeCommand(run, IDC_WRITE, WRITTEN);
    const double ideal = CHIP_BYTES * DELAY_MS / 1000.0;
    std::printf("Write of %u bytes at %u ms per byte, %s the board's trace:\n", CHIP_BYTES,
                DELAY_MS, trace ? "with" : "without");
    if (!write.ok) {
        std::printf("  FAILED: %s\n", write.detail.c_str());
        return false;
    }
    std::printf("  from the answer Yes to the result box: %.3f s; ideal %u x %u ms = %.2f s; "
                "ratio %.4f\n",
                write.seconds, CHIP_BYTES, DELAY_MS, ideal, write.seconds / ideal);

    if (trace) {
        const WritePhase phase = ReadWritePhase(ReadTrace(run.TracePath()));
        std::vector<uint64_t> waits = phase.waitsUs, afterStrobe = phase.afterStrobeUs;
        std::sort(waits.begin(), waits.end());
        std::sort(afterStrobe.begin(), afterStrobe.end());
        uint64_t total = 0;
        for (uint64_t w : waits)
            total += w;
        std::printf("  the trace: %zu bytes programmed, %zu waits\n", phase.programmed,
                    waits.size());
        if (!waits.empty()) {
            std::printf("  wait after each byte: min %.3f ms, median %.3f ms, max %.3f ms, "
                        "mean %.3f ms\n",
                        Ms(waits.front()), Ms(waits[waits.size() / 2]), Ms(waits.back()),
                        Ms(total) / waits.size());
            const size_t over = static_cast<size_t>(
                waits.end() - std::upper_bound(waits.begin(), waits.end(), DELAY_MS * 1050u));
            std::printf("  all waits together: %.3f s = %.4f x the ideal; %zu waits above "
                        "%u ms + 5%%\n",
                        total / 1e6, total / 1e6 / ideal, over, DELAY_MS);
            std::printf("  programming in the trace (first strobe to the last wait's end): "
                        "%.3f s; the read-back check after it: %.3f s\n",
                        (phase.lastWaitEndUs - phase.firstByteUs) / 1e6,
                        (phase.lastAccessUs - phase.lastWaitEndUs) / 1e6);
            const double outside = (phase.lastWaitEndUs - phase.firstByteUs - total) / 1e3;
            std::printf("  per byte outside its wait: %.3f ms; from the write strobe to the next "
                        "access (the simulated board storing the byte): median %.3f ms\n",
                        outside / waits.size(), Ms(afterStrobe[afterStrobe.size() / 2]));
        }
    }

    const Timed compare = TimeCommand(run, IDC_COMPARE, SAME);
    std::printf("Compare of the whole chip, from the click to the result box: ");
    compare.ok ? std::printf("%.3f s\n", compare.seconds)
               : std::printf("FAILED: %s\n", compare.detail.c_str());

    const std::wstring readback = run.Folder() + L"\\readback.bin";
    const Timed read =
        SetText(run.Item(IDC_PATH), readback) ? TimeCommand(run, IDC_READ, READ_DONE) : Timed{};
    std::printf("Read of the whole chip into a new file, from the click to the result box: ");
    read.ok ? std::printf("%.3f s\n", read.seconds)
            : std::printf("FAILED: %s\n", read.detail.c_str());
    std::fflush(stdout);

    const std::optional<DWORD> code = run.ClickToExit();
    return compare.ok && read.ok && code == 0u;
}

} // namespace

int main() {
    Bytes image(CHIP_BYTES);
    for (uint32_t i = 0; i < CHIP_BYTES; ++i)
        image[i] = static_cast<uint8_t>(i * 7 + (i >> 8) + 1);
    bool ok = BenchWrite(image, true);
    std::printf("\n");
    ok = BenchWrite(image, false) && ok;
    return ok ? 0 : 1;
}
