// The board test's table of faults: each as the simulated board's
// X2816SIM_FAULT value (a 6116 in the socket), and what `x2816 --chip 6116
// test-board` must say and exit with. Shared by the in-process run and the
// run through the fake /dev/parport0.
#pragma once

#include <string>
#include <vector>

struct BoardFaultRow {
    std::string fault; // X2816SIM_FAULT; "none" for a sound board
    std::string err;   // all of stderr
    int exitCode;
};

// What test-board says first, in English.
inline const std::string BOARD_TEST_WRITES_ALL =
    "test-board writes every byte in the socket: for a 6116 RAM only (an EEPROM there would lose "
    "its content)\n";

inline std::vector<BoardFaultRow> BoardFaultRows() {
    const std::string one = "board test failed: 1 fault\n";
    const std::string noCells = "; the cells were not tested (they need every address line)\n";
    std::vector<BoardFaultRow> rows = {
        {"none",
         "board test passed: data lines D0\u2013D7, address lines A0\u2013A10, 2048 cells\n", 0},
    };
    for (int line = 0; line < 8; ++line)
        for (int level = 0; level < 2; ++level)
            rows.push_back({"stuckbit:" + std::to_string(line) + ":" + std::to_string(level),
                            "data line D" + std::to_string(line) + " stuck at " +
                                std::to_string(level) + "\n" + one,
                            1});
    // A RAM cannot tell a line stuck at 0 from one stuck at 1.
    for (const char *stuck : {"0:1", "4:0", "7:1", "10:0", "10:1"}) {
        const std::string line(stuck, std::string(stuck).find(':'));
        rows.push_back(
            {std::string("addrstuck:") + stuck,
             "address line A" + line + " stuck or open\nboard test failed: 1 fault" + noCells, 1});
    }
    for (const char *pair : {"7:8", "0:10", "2:3"}) {
        const std::string p(pair);
        const std::string a = p.substr(0, p.find(':')), b = p.substr(p.find(':') + 1);
        rows.push_back({"addrshort:" + p,
                        "address lines A" + a + " and A" + b +
                            " shorted\nboard test failed: 1 fault" + noCells,
                        1});
    }
    rows.push_back({"addrstuck:3:0,addrstuck:9:1", // two stuck lines are not a short
                    "address line A3 stuck or open\naddress line A9 stuck or open\n"
                    "board test failed: 2 faults" +
                        noCells,
                    1});
    // The address stage leaves the bad data line out: no cell is blamed for it.
    rows.push_back({"stuckbit:5:1,addrstuck:6:0",
                    "data line D5 stuck at 1\naddress line A6 stuck or open\n"
                    "board test failed: 2 faults" +
                        noCells,
                    1});
    rows.push_back({"cellstuck:0x2a5:0:0", "cell 0x2A5 does not hold 0x55\n" + one, 1});
    // A bad bit in a cell where the data lines are walked is no line fault.
    rows.push_back({"cellstuck:0x000:0:1", "cell 0x000 does not hold 0xAA\n" + one, 1});
    // Two shorts that share a line act as one of three lines.
    for (const char *overlapping : {"addrshort:3:4,addrshort:4:5", "addrshort:4:5,addrshort:3:4"})
        rows.push_back({overlapping,
                        "address lines A3, A4 and A5 shorted\nboard test failed: 1 fault" + noCells,
                        1});
    // /WE never reaches the RAM: it keeps its power-up bytes.
    rows.push_back({"ignorewrites",
                    "no write reaches the RAM: each address reads the same byte whatever is "
                    "written (is /WE, pin 21, connected?)\nboard test failed: 1 fault; the "
                    "address lines and cells were not tested (they need writes)\n",
                    1});
    rows.push_back(
        {"noboard",
         "data lines D0\u2013D7 all stuck at 1: is the board connected and powered, with "
         "the RAM in its socket?\nboard test failed: 8 faults; the address lines and "
         "cells were not tested (they need 4 working data lines)\n",
         1});
    for (BoardFaultRow &row : rows)
        row.err = BOARD_TEST_WRITES_ALL + row.err;
    return rows;
}
