// The two exports of the port-access library inpout32.dll, with that library's
// own ABI: undecorated __stdcall names, 16-bit port and value.
#pragma once

#include <windows.h>

extern "C" {
// Writes the low 8 bits of data to the I/O port; everything above is ignored.
typedef void(__stdcall *Out32Function)(short port, short data);
// Reads one byte from the I/O port into the low 8 bits of the result.
typedef short(__stdcall *Inp32Function)(short port);
// Later versions of the library also say whether their kernel driver runs (nonzero).
typedef BOOL(__stdcall *IsInpOutDriverOpenFunction)();
}
