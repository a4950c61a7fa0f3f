/*
 * Passes the wait to Sleep, whose precision follows the system timer tick.
 */
#include "port_io.h"

#include <windows.h>

void WaitMilliseconds(uint32_t ms) { Sleep(ms); }
