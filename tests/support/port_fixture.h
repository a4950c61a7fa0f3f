// Resets the driver's world before each test: the recording port, the status
// script, the fake clock and the simulated board behind them.
#pragma once

#include "tests/support/recording_port.h"

#include <gtest/gtest.h>

class PortTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TestPort = RecordingPort{};
        TestPort.board = &board;
    }
    void TearDown() override { TestPort = RecordingPort{}; }

    void UseBoard(const BoardSettings &settings) {
        board = SimBoard(settings);
        TestPort.board = &board;
    }

    SimBoard board;
};

// Concatenates trace table rows.
inline std::vector<PortEvent> Trace(std::initializer_list<std::vector<PortEvent>> rows) {
    std::vector<PortEvent> all;
    for (const auto &row : rows)
        all.insert(all.end(), row.begin(), row.end());
    return all;
}

#define EXPECT_TRACE(expected, actual) EXPECT_EQ("", CompareTrace((expected), (actual)))
