// The addresses a load file defines, kept as merged runs rather than bytes:
// a file of any size in ascending order is one run or a few, so the reader
// knows which addresses came twice without holding the image.
#pragma once

#include <cstdint>
#include <iterator>
#include <map>

class AddressRuns {
  public:
    // Adds the addresses [first, end), end at most 2^32. Each part already
    // present goes to repeated(first, end) first, in ascending order.
    template <class Repeated> void Add(uint64_t first, uint64_t end, Repeated &&repeated);
    void Add(uint64_t first, uint64_t end) {
        Add(first, end, [](uint64_t, uint64_t) {});
    }

    bool Empty() const { return runs_.empty(); }
    uint64_t Count() const { return count_; }
    uint64_t Lowest() const { return runs_.begin()->first; }
    uint64_t End() const { return std::prev(runs_.end())->second; }
    // first -> end of each run, ascending; runs neither overlap nor touch.
    const std::map<uint64_t, uint64_t> &Runs() const { return runs_; }

  private:
    std::map<uint64_t, uint64_t> runs_;
    uint64_t count_ = 0;
};

template <class Repeated> void AddressRuns::Add(uint64_t first, uint64_t end, Repeated &&repeated) {
    if (first >= end)
        return;
    // The first run that overlaps or touches [first, end).
    auto it = runs_.upper_bound(first);
    if (it != runs_.begin() && std::prev(it)->second >= first)
        --it;
    uint64_t mergedFirst = first, mergedEnd = end;
    auto kept = runs_.end(); // a run starting at or before first grows in place
    while (it != runs_.end() && it->first <= end) {
        const uint64_t from = it->first > first ? it->first : first;
        const uint64_t to = it->second < end ? it->second : end;
        if (from < to)
            repeated(from, to);
        count_ -= it->second - it->first;
        if (it->first < mergedFirst)
            mergedFirst = it->first;
        if (it->second > mergedEnd)
            mergedEnd = it->second;
        if (it->first <= first && kept == runs_.end())
            kept = it++;
        else
            it = runs_.erase(it);
    }
    if (kept != runs_.end())
        kept->second = mergedEnd;
    else
        runs_.emplace_hint(it, mergedFirst, mergedEnd);
    count_ += mergedEnd - mergedFirst;
}
