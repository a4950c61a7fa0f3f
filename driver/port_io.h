// The two port operations of the port-access library inpout32.dll, with that
// library's own ABI (undecorated __stdcall exports), and the driver's wait.
//
// These are the driver's only ways out: the Windows program imports Out32 and
// Inp32 from whichever inpout32.dll sits beside it (the real one, or our
// simulated board) and waits with the platform's Sleep; the host tests link a
// recording port that defines all three instead.
#pragma once

#include <cstdint>

#ifdef _WIN32
#define PORT_API __stdcall
#else
#define PORT_API
#endif

extern "C" {
// Writes the low 8 bits of data to the I/O port; everything above is ignored.
void PORT_API Out32(short port, short data);
// Reads one byte from the I/O port into the low 8 bits of the result.
short PORT_API Inp32(short port);
}

// Pauses the calling thread for at least ms milliseconds; 0 still yields.
void WaitMilliseconds(uint32_t ms);
