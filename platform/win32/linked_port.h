// The dialog's port: Out32/Inp32 imported from whichever inpout32.dll sits
// beside the exe (the real library, or the simulated board), at LPT1.
#pragma once

#include "driver/port.h"

// The import library is made from inpout32.def; the exe's import table names
// only these two functions of inpout32.dll.
extern "C" {
void __stdcall Out32(short port, short data);
short __stdcall Inp32(short port);
}

class LinkedInpout32Port : public Port {
  public:
    void WriteData(uint32_t value) override;
    void WriteControl(uint32_t value) override;
    uint8_t ReadStatus() override;
};
