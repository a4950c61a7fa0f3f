// Windows' default timer tick (about 15.6 ms) would stretch every wait after a
// programmed byte to a whole tick: a 2048-byte write at 10 ms would take 32 s
// instead of 20.5 s. While a PreciseWaits lives, the timer runs at 1 ms.
#pragma once

class PreciseWaits {
  public:
    PreciseWaits();
    ~PreciseWaits();
    PreciseWaits(const PreciseWaits &) = delete;
    PreciseWaits &operator=(const PreciseWaits &) = delete;

  private:
    bool raised_;
};
