// The addresses a load file defines, kept as merged runs rather than bytes,
// for their count, the lowest and the highest. Memory is bounded: past
// maxRuns runs, the runs closest to each other are joined across their gaps.
// The count stays exact as long as no later address falls in a joined run,
// which a file in ascending order never does, however many runs it has; else
// it becomes a lower bound (such an address counts as given before).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>

class AddressRuns {
  public:
    explicit AddressRuns(size_t maxRuns = size_t{1} << 15) : maxRuns_(maxRuns < 2 ? 2 : maxRuns) {}

    // Adds the addresses [first, end), end at most 2^32.
    void Add(uint64_t first, uint64_t end);

    bool Empty() const { return runs_.empty(); }
    uint64_t Count() const { return count_; } // distinct addresses; at least that when !Exact()
    bool Exact() const { return exact_; }
    uint64_t Lowest() const { return runs_.begin()->first; }
    uint64_t End() const { return std::prev(runs_.end())->second.end; }
    size_t RunCount() const { return runs_.size(); }

  private:
    struct Run {
        uint64_t end;
        bool joined; // holds gaps: not every address in it was given
    };
    void Join(); // halves the runs, joining across the smallest gaps

    size_t maxRuns_;
    std::map<uint64_t, Run> runs_; // first -> run; runs neither overlap nor touch
    uint64_t count_ = 0;
    bool exact_ = true;
};
