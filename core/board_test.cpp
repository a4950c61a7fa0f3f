#include "core/board_test.h"

#include <algorithm>
#include <iterator>
#include <numeric>

namespace {

constexpr unsigned DATA_LINES = 8;
constexpr unsigned ADDRESS_LINES = 11;
constexpr uint32_t MARCH_OPERATIONS = 10 * CHIP_SIZE; // March C- is 10n

unsigned Count(unsigned bits) {
    unsigned n = 0;
    for (; bits; bits &= bits - 1)
        ++n;
    return n;
}

class BoardTest {
  public:
    BoardTest(ChipCycles &cycles, Clock &clock, const BoardTestHook &hook)
        : cycles_(cycles), clock_(clock), hook_(hook) {}

    BoardTestReport Run() {
        if (Eeprom())
            return report_;
        const uint8_t sound = DataLines();
        // Twelve distinct bytes need four lines.
        if (!report_.interrupted && Count(sound) >= 4) {
            report_.addressLinesTested = true;
            if (AddressLines(sound) && !report_.interrupted) {
                report_.cellsTested = true;
                Cells(sound);
            }
        }
        return report_;
    }

  private:
    // False once the hook has said stop.
    bool Step(BoardTestStage stage, uint32_t total) {
        ++done_;
        if (hook_ && !hook_(stage, done_, total)) {
            report_.interrupted = true;
            report_.stoppedIn = stage;
        }
        return !report_.interrupted;
    }

    // The byte at 0x000 written back as it was: whatever sits in the socket
    // keeps its content. An EEPROM starts its write cycle for it; a RAM, even
    // one with faulty lines, reads the same byte at once.
    bool Eeprom() {
        const uint8_t held = cycles_.ReadAt(0);
        cycles_.WriteAt(0, held);
        const uint64_t start = clock_.NowUs();
        if (cycles_.ReadAt(0) == held)
            return false;
        for (;;) {
            const uint8_t got = cycles_.ReadAt(0);
            const uint64_t busy = clock_.NowUs() - start;
            if (got == held) {
                report_.findings.push_back({BoardFinding::Eeprom, {}});
                report_.findings.back().busyUs = static_cast<uint32_t>(busy);
                return true;
            }
            if (busy > EEPROM_PROBE_US) // never settles: no write cycle, left to the test
                return false;
        }
    }

    // Returns the mask of the data lines that work.
    uint8_t DataLines() {
        std::vector<uint8_t> walk, written, seen;
        for (unsigned k = 0; k < DATA_LINES; ++k)
            walk.push_back(static_cast<uint8_t>(1u << k));
        for (unsigned k = 0; k < DATA_LINES; ++k)
            walk.push_back(static_cast<uint8_t>(~(1u << k)));
        for (size_t a = 0; a < std::size(DATA_LINE_TEST_ADDRESSES); ++a)
            written.insert(written.end(), walk.begin(), walk.end());
        const size_t perAddress = walk.size();
        done_ = 0;
        for (size_t i = 0; i < written.size(); ++i) {
            const uint16_t address = DATA_LINE_TEST_ADDRESSES[i / perAddress];
            cycles_.WriteAt(address, written[i]);
            seen.push_back(cycles_.ReadAt(address));
            if (!Step(BoardTestStage::DataLines, static_cast<uint32_t>(written.size())))
                return 0;
        }
        // Each line's levels over the patterns, one bit per pattern.
        auto levels = [](const std::vector<uint8_t> &bytes, unsigned line) {
            uint32_t v = 0;
            for (size_t i = 0; i < bytes.size(); ++i)
                v |= ((bytes[i] >> line) & 1u) << i;
            return v;
        };
        const uint32_t all = static_cast<uint32_t>((uint64_t{1} << written.size()) - 1);
        const uint32_t first = (1u << perAddress) - 1; // the patterns at the first address
        // Each address gave one byte whatever was written, and the two differ,
        // which no line held at a level does: no write reaches the RAM (/WE).
        auto same = [&](size_t from) {
            return std::all_of(seen.begin() + from, seen.begin() + from + perAddress,
                               [&](uint8_t b) { return b == seen[from]; });
        };
        if (same(0) && same(perAddress) && seen[0] != seen[perAddress]) {
            report_.findings.push_back({BoardFinding::NoWrites, {}});
            return 0;
        }
        uint8_t sound = 0;
        std::vector<unsigned> wrong;
        for (unsigned k = 0; k < DATA_LINES; ++k) {
            const uint32_t got = levels(seen, k), want = levels(written, k);
            // Wrong at one address only: that cell, which March C- names.
            const bool atOne = (got & first) == (want & first) || (got & ~first) == (want & ~first);
            if (got == want || atOne) {
                sound = static_cast<uint8_t>(sound | 1u << k);
            } else if (got == 0 || got == all) {
                report_.findings.push_back({BoardFinding::DataStuck,
                                            {static_cast<uint8_t>(k)},
                                            uint8_t(got == all ? 1 : 0)});
            } else {
                wrong.push_back(k);
            }
        }
        // Lines that read alike over every pattern are shorted together.
        std::vector<bool> named(DATA_LINES, false);
        for (unsigned k : wrong) {
            if (named[k])
                continue;
            BoardFinding f{BoardFinding::DataShorted, {static_cast<uint8_t>(k)}};
            for (unsigned j : wrong)
                if (j > k && levels(seen, j) == levels(seen, k)) {
                    f.lines.push_back(static_cast<uint8_t>(j));
                    named[j] = true;
                }
            if (f.lines.size() == 1)
                f.kind = BoardFinding::DataFaulty;
            report_.findings.push_back(f);
        }
        return sound;
    }

    // The n-th distinct byte (1 <= n <= 14) on the sound data lines alone.
    // With all eight sound, a word of the extended Hamming code: any two differ
    // in at least 4 bits, so a cell with a bit or two wrong never reads as
    // another address's byte; 0x00 and 0xFF, what a floating bus gives, are left out.
    static uint8_t Distinct(uint32_t n, uint8_t sound) {
        if (sound == 0xFF) {
            auto bit = [n](unsigned i) { return (n >> i) & 1u; };
            uint32_t w = n | (bit(0) ^ bit(1) ^ bit(3)) << 4 | (bit(0) ^ bit(2) ^ bit(3)) << 5 |
                         (bit(1) ^ bit(2) ^ bit(3)) << 6;
            w |= static_cast<uint32_t>(Count(w) & 1u) << 7;
            return static_cast<uint8_t>(w);
        }
        uint8_t v = 0;
        for (unsigned k = 0; k < DATA_LINES && n; ++k)
            if (sound & 1u << k) {
                v = static_cast<uint8_t>(v | (n & 1u) << k);
                n >>= 1;
            }
        return v;
    }

    // True when every address line works.
    bool AddressLines(uint8_t sound) {
        // Probe 0 is address 0, probe k + 1 is address 2^k.
        constexpr unsigned PROBES = ADDRESS_LINES + 1;
        auto address = [](unsigned probe) { return probe == 0 ? 0u : 1u << (probe - 1); };
        const uint32_t total = 2 * PROBES;
        done_ = 0;
        for (unsigned p = 0; p < PROBES; ++p) {
            cycles_.WriteAt(address(p), Distinct(p + 1, sound));
            if (!Step(BoardTestStage::AddressLines, total))
                return false;
        }
        // Addresses that reach one cell all read the byte written there last.
        std::vector<unsigned> cell(PROBES);
        std::iota(cell.begin(), cell.end(), 0u);
        bool allSound = true;
        for (unsigned p = 0; p < PROBES; ++p) {
            const uint8_t got = static_cast<uint8_t>(cycles_.ReadAt(address(p)) & sound);
            if (!Step(BoardTestStage::AddressLines, total))
                return false;
            if (got == Distinct(p + 1, sound))
                continue;
            unsigned last = PROBES;
            for (unsigned q = 0; q < PROBES; ++q)
                if (got == Distinct(q + 1, sound))
                    last = q;
            // A byte nobody wrote: the cell itself is bad, which March C- finds.
            if (last < PROBES)
                cell[p] = last;
        }
        // Probes that share a cell with each other.
        std::vector<std::vector<uint8_t>> groups(PROBES);
        for (unsigned p = 0; p < PROBES; ++p) {
            unsigned c = cell[p];
            for (unsigned hops = 0; cell[c] != c && hops < PROBES; ++hops)
                c = cell[c];
            if (p > 0)
                groups[c].push_back(static_cast<uint8_t>(p - 1));
            else
                groups[c].push_back(0xFF); // address 0
        }
        for (std::vector<uint8_t> &g : groups) {
            if (g.size() < 2)
                continue;
            allSound = false;
            std::sort(g.begin(), g.end());
            const bool withZero = g.back() == 0xFF;
            if (withZero)
                g.pop_back();
            if (!withZero) {
                // 2^a and 2^b reach one cell but 0 another: the lines act as one.
                report_.findings.push_back({BoardFinding::AddressShorted, g});
                continue;
            }
            // Address 0 and each 2^k reach one cell: a line stuck (at either
            // level), or two lines shorted so that each reads as both. A short
            // keeps 2^a + 2^b apart from 0; two stuck lines do not.
            auto apartFromZero = [&](uint32_t address) {
                cycles_.WriteAt(0, Distinct(1, sound));
                cycles_.WriteAt(address, Distinct(2, sound));
                return (cycles_.ReadAt(0) & sound) == Distinct(1, sound);
            };
            std::vector<bool> shorted(g.size(), false);
            std::vector<BoardFinding> shorts;
            for (size_t i = 0; i < g.size(); ++i)
                for (size_t j = i + 1; j < g.size(); ++j) {
                    if (shorted[i] || shorted[j])
                        continue;
                    if (apartFromZero(1u << g[i] | 1u << g[j])) {
                        shorted[i] = shorted[j] = true;
                        shorts.push_back({BoardFinding::AddressShorted, {g[i], g[j]}});
                    }
                }
            // A line that overlaps a short (A3-A4 and A4-A5) reaches a cell
            // apart from 0 only together with all of that short's lines.
            for (size_t i = 0; i < g.size(); ++i)
                for (BoardFinding &f : shorts) {
                    if (shorted[i])
                        break;
                    uint32_t address = 1u << g[i];
                    for (uint8_t line : f.lines)
                        address |= 1u << line;
                    if (apartFromZero(address)) {
                        shorted[i] = true;
                        f.lines.push_back(g[i]);
                        std::sort(f.lines.begin(), f.lines.end());
                    }
                }
            report_.findings.insert(report_.findings.end(), shorts.begin(), shorts.end());
            for (size_t i = 0; i < g.size(); ++i)
                if (!shorted[i])
                    report_.findings.push_back({BoardFinding::AddressStuckOrOpen, {g[i]}});
        }
        // Data lines first, then the address lines in the order of their numbers.
        auto order = [](const BoardFinding &f) {
            const bool address = f.kind == BoardFinding::AddressStuckOrOpen ||
                                 f.kind == BoardFinding::AddressShorted;
            return (address ? 100 : 0) + f.lines[0];
        };
        std::stable_sort(
            report_.findings.begin(), report_.findings.end(),
            [&](const BoardFinding &a, const BoardFinding &b) { return order(a) < order(b); });
        return allSound;
    }

    // March C-: up w(b); up r(b) w(~b); up r(~b) w(b); down r(b) w(~b);
    // down r(~b) w(b); up r(b).
    void Cells(uint8_t sound) {
        const uint8_t b = MARCH_BACKGROUND, nb = static_cast<uint8_t>(~MARCH_BACKGROUND);
        std::vector<int> failed(CHIP_SIZE, -1); // the first byte each cell did not hold
        done_ = 0;
        auto element = [&](bool up, int read, int write) {
            for (uint32_t i = 0; i < CHIP_SIZE; ++i) {
                const uint32_t a = up ? i : CHIP_SIZE - 1 - i;
                if (read >= 0) {
                    const uint8_t got = cycles_.ReadAt(a);
                    if ((got & sound) != (read & sound) && failed[a] < 0)
                        failed[a] = read;
                    if (!Step(BoardTestStage::Cells, MARCH_OPERATIONS))
                        return false;
                }
                if (write >= 0) {
                    cycles_.WriteAt(a, static_cast<uint8_t>(write));
                    if (!Step(BoardTestStage::Cells, MARCH_OPERATIONS))
                        return false;
                }
            }
            return true;
        };
        const bool done = element(true, -1, b) && element(true, b, nb) && element(true, nb, b) &&
                          element(false, b, nb) && element(false, nb, b) && element(true, b, -1);
        if (!done)
            return;
        for (uint32_t a = 0; a < CHIP_SIZE; ++a)
            if (failed[a] >= 0)
                report_.findings.push_back({BoardFinding::Cell,
                                            {},
                                            0,
                                            static_cast<uint16_t>(a),
                                            static_cast<uint8_t>(failed[a])});
    }

    ChipCycles &cycles_;
    Clock &clock_;
    const BoardTestHook &hook_;
    BoardTestReport report_;
    uint32_t done_ = 0;
};

} // namespace

BoardTestReport TestBoard(ChipCycles &cycles, Clock &clock, const BoardTestHook &hook) {
    return BoardTest(cycles, clock, hook).Run();
}
