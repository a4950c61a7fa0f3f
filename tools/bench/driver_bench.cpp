// Prints the driver's port traffic and its own cost per port access over a
// whole chip, against a port that does nothing. Not a test: it asserts nothing.
//   build/win32/tools/bench/driver_bench.exe   (under Wine: cmake/wine-run.sh ...)
//   build/host/tools/bench/driver_bench        (sanitizer build: slow figures)
#include "driver/board_registers.h"
#include "driver/chip_cycles.h"

#include <array>
#include <chrono>
#include <cstdio>

namespace {

uint64_t writes, reads, waits;

// Counts and does nothing else: the driver's own cost is what remains.
class NullPort : public Port, public Clock {
  public:
    void WriteData(uint32_t value) override { Write(value); }
    void WriteControl(uint32_t value) override { Write(value); }
    uint8_t ReadStatus() override {
        ++reads;
        return sink_;
    }
    void WaitMilliseconds(uint32_t) override { ++waits; }
    uint64_t NowUs() override { return 0; }
    void SleepUntilUs(uint64_t) override {}

  private:
    void Write(uint32_t value) {
        ++writes;
        sink_ = static_cast<uint8_t>(value);
    }
    volatile uint8_t sink_ = 0;
};

template <typename Cycle> void Measure(const char *name, Cycle cycle) {
    constexpr int ROUNDS = 200;
    writes = reads = waits = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < ROUNDS; ++i)
        cycle();
    const auto end = std::chrono::steady_clock::now();
    const double ns = std::chrono::duration<double, std::nano>(end - start).count();
    const double accesses = static_cast<double>(writes + reads);
    const double bytes = static_cast<double>(ROUNDS) * CHIP_SIZE;
    std::printf("%-22s %6.2f writes/byte %5.2f reads/byte %4.2f waits/byte  %6.2f ns/access  "
                "%8.1f us/chip\n",
                name, writes / bytes, reads / bytes, waits / bytes, ns / accesses,
                ns / ROUNDS / 1000.0);
}

} // namespace

int main() {
    NullPort port;
    BoardRegisters registers(port);
    ChipCycles cycles(registers, port);
    std::array<uint8_t, CHIP_SIZE> block{};
    registers.ProgrammerInit();
    std::printf("full chip (%u bytes), null port, per round of the cycle:\n", CHIP_SIZE);
    Measure("ReadChip", [&] { cycles.ReadChip(block.data(), 0, CHIP_SIZE); });
    Measure("WriteChip (delay 0)", [&] { cycles.WriteChip(block.data(), 0, CHIP_SIZE, 0); });
    // The null port echoes the last write, the nibble selects, so every byte
    // reads as 0 and the compare runs over the whole chip of zeros.
    block.fill(0);
    Measure("VerifyChip", [&] { cycles.VerifyChip(block.data(), 0, CHIP_SIZE); });
    return 0;
}
