/*
 * Keeps the given address ranges as half-open runs in a map ordered by first address. Add folds a
 * new range into the runs it meets and counts only the addresses that no run covered yet. When the
 * map outgrows its bound, Join closes the smallest gaps and marks the results as joined; a later
 * overlap with a marked run makes Add drop exactness.
 */
#include "image/address_runs.h"

#include <algorithm>
#include <iterator>
#include <vector>

void AddressRuns::Add(uint64_t first, uint64_t end) {
    if (first >= end)
        return;
    // The first run that overlaps or touches [first, end).
    auto it = runs_.upper_bound(first);
    // Only the run just before can reach first. The >= also takes one that merely touches: [0, 16)
    // and then [16, 32) become [0, 32).
    if (it != runs_.begin() && std::prev(it)->second.end >= first)
        --it;
    uint64_t mergedFirst = first, mergedEnd = end, given = 0;
    bool joined = false;
    auto kept = runs_.end(); // a run starting at or before first grows in place
    while (it != runs_.end() && it->first <= end) {
        const uint64_t from = std::max(it->first, first);
        const uint64_t to = std::min(it->second.end, end);
        if (from < to) {
            given += to - from;
            if (it->second.joined)
                exact_ = false; // in a gap or not: no longer known
        }
        mergedFirst = std::min(mergedFirst, it->first);
        mergedEnd = std::max(mergedEnd, it->second.end);
        joined = joined || it->second.joined;
        if (it->first <= first && kept == runs_.end())
            kept = it++;
        else
            it = runs_.erase(it);
    }
    if (kept != runs_.end())
        kept->second = {mergedEnd, joined};
    else
        runs_.emplace_hint(it, mergedFirst, Run{mergedEnd, joined});
    // For [8, 24) over a held [0, 16), given is 8 and the count grows by 8.
    count_ += end - first - given;
    if (runs_.size() > maxRuns_)
        Join();
}

void AddressRuns::Join() {
    std::vector<uint64_t> gaps;
    gaps.reserve(runs_.size());
    for (auto it = runs_.begin(), next = std::next(it); next != runs_.end(); it = next++)
        gaps.push_back(next->first - it->second.end);
    // The smallest `joins` gaps go: those below the threshold, then enough equal to it.
    const size_t joins = runs_.size() - maxRuns_ / 2;
    std::vector<uint64_t> sorted = gaps;
    std::nth_element(sorted.begin(), sorted.begin() + (joins - 1), sorted.end());
    const uint64_t threshold = sorted[joins - 1];
    size_t equalJoins =
        joins - static_cast<size_t>(std::count_if(gaps.begin(), gaps.end(),
                                                  [&](uint64_t g) { return g < threshold; }));
    std::map<uint64_t, Run> joined;
    auto run = runs_.begin();
    uint64_t first = run->first;
    Run current = run->second;
    size_t gap = 0;
    for (++run; run != runs_.end(); ++run, ++gap) {
        // Of the gaps 3, 1, 3, 3 with 3 joins, the threshold is 3 and one gap is below it, so the
        // first two 3s close and the last stays.
        const bool join = gaps[gap] < threshold || (gaps[gap] == threshold && equalJoins > 0);
        if (join) {
            if (gaps[gap] == threshold)
                --equalJoins;
            current = {run->second.end, true};
            continue;
        }
        joined.emplace_hint(joined.end(), first, current);
        first = run->first;
        current = run->second;
    }
    joined.emplace_hint(joined.end(), first, current);
    runs_.swap(joined);
}
