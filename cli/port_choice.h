// The -p value and the port it opens: a ppdev device (Linux), an I/O base
// (raw I/O on Linux, inpout32.dll on Windows), or the simulated board in this
// process with its chip kept in a file.
#pragma once

#include "base/result.h"
#include "driver/clock.h"
#include "driver/port.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct PortChoice {
    enum Kind { Device, IoBase, Sim } kind = Sim;
    std::string device;   // Device: the ppdev node, e.g. /dev/parport0
    uint16_t base = 0;    // IoBase: the data register; status and control follow it
    std::string chipFile; // Sim: the chip's content, a raw 2048-byte file
    std::string simPart;  // Sim: the part --chip names, the socket's unless X2816SIM_PART is set
    std::string name;     // as -p gave it: the start of every line its board prints
    // Its place in -p's list, from 0: the sim's X2816SIM_<NAME>_<place> settings
    // (else X2816SIM_<NAME>) are its own.
    unsigned place = 0;
};

// Below 0x100 sit the DMA and interrupt controllers and the timer: a typo such
// as 0x37 must never reach them as root. Parallel ports (ISA at 0x278, 0x378,
// 0x3BC; PCI and PCIe cards, e.g. 0xD010) start on a multiple of 4, and their
// three registers end within the 16-bit I/O space.
bool IsParallelPortBase(uint32_t base);

// The platform's default: /dev/parport0 on Linux, LPT1's 0x378 on Windows.
PortChoice DefaultPortChoice();
// Fails when text is none of the forms.
Result<PortChoice> ParsePortChoice(const std::string &text);
// -p's comma-separated list of ports, one board each: fails on a name that is
// none of the forms, and on one board named twice.
Result<std::vector<PortChoice>> ParsePortList(const std::string &text);
// The name made safe for a file name: "/dev/parport1" gives "dev_parport1".
std::string SafePortName(const std::string &name);

// Opens the port, puts nothing on it yet. A failure names the port and the cure. The sim's settings
// come from X2816SIM_PART (else the choice's simPart), X2816SIM_WRITE_CYCLE_US, X2816SIM_FAULT and
// X2816SIM_TRACE (the live access log), as for the simulated DLL; each with _<place> after it for
// one board of a list.
Result<std::unique_ptr<Port>> OpenPort(const PortChoice &choice, Clock &clock);
