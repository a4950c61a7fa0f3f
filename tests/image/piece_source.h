// A text source that gives the text in pieces of random sizes, from 1 to most
// bytes a read: the readers must answer as for the whole text at once.
#pragma once

#include "image/record_reader.h"

#include <algorithm>
#include <random>
#include <string_view>

class PieceSource final : public TextSource {
  public:
    PieceSource(std::string_view text, size_t most, unsigned seed)
        : whole_(text), most_(most), random_(seed) {}
    size_t Read(char *buffer, size_t size) override {
        return whole_.Read(buffer, std::min<size_t>(size, 1 + random_() % most_));
    }
    bool Rewind() override { return whole_.Rewind(); }

  private:
    StringSource whole_;
    size_t most_;
    std::mt19937 random_;
};
