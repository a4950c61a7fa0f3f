// The simulated board in the same process, as a Port: the command-line tool's
// `sim` port and the host tests' end-to-end runs. The chip's content lives in
// memory and goes to its file when the port is closed (or flushed), so a run
// measures the program and not the simulation. A RAM in the socket never
// touches the file: its content lasts as long as the port.
#pragma once

#include "driver/clock.h"
#include "driver/port.h"
#include "sim/board_model.h"

#include <cstdio>
#include <functional>
#include <string>

class SimPort : public Port {
  public:
    // Puts the chip's bytes into the file at path.
    using ChipSaver = std::function<Status(const std::string &path, const ChipImage &chip)>;

    // The board's accesses are stamped with clock's time. chipPath: a raw
    // 2048-byte chip file; a missing one starts erased and is created on close.
    // save: how the file is written (the tool: by way of a temporary file
    // renamed into place); none: straight into the file.
    SimPort(Clock &clock, const BoardSettings &settings, std::string chipPath,
            ChipSaver save = nullptr);
    ~SimPort() override;
    SimPort(const SimPort &) = delete;
    SimPort &operator=(const SimPort &) = delete;

    // Why the chip lives in memory only, if it does.
    enum class ChipFileProblem { None, NotAChipFile, CannotCreate };
    ChipFileProblem ChipProblem() const { return problem_; }
    // Writes the chip to its file now if a byte was programmed since the last
    // time (a read never rewrites it); fails with the reason the save gave.
    Status Flush();
    const std::string &ChipPath() const { return chipPath_; }
    // Logs every access from now on to path, in the simulated DLL's format
    // (`<us since the port opened> <W|R> <port> <value>`), a line at a time so
    // that another process can follow it. Fails when the file cannot be created.
    Status OpenTrace(const std::string &path);

    // Every access after the first `accesses` fails, as a port that is lost:
    // it reaches no board and Failure() says `failure`.
    void FailAfter(uint64_t accesses, std::string failure) {
        accessesLeft_ = accesses;
        failureText_ = std::move(failure);
    }

    void WriteData(uint32_t value) override;
    void WriteControl(uint32_t value) override;
    uint8_t ReadStatus() override;
    std::string Failure() const override { return failure_; }

    SimBoard &Board() { return board_; }

  private:
    void Trace(uint64_t nowUs, char direction, uint16_t port, uint8_t value);
    Status Save();
    bool Reaches(); // false once the port has failed

    Clock &clock_;
    uint64_t startUs_;
    std::FILE *trace_ = nullptr;
    SimBoard board_;
    std::string chipPath_;
    ChipSaver save_;
    ChipFileProblem problem_ = ChipFileProblem::None;
    bool fileUsable_ = false;
    uint32_t savedAt_ = 0; // the board's count of programmed bytes at the last save
    uint64_t accessesLeft_ = UINT64_MAX;
    std::string failureText_, failure_;
};
