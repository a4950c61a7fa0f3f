// The write delay field: milliseconds to wait after each programmed byte.
#pragma once

#include <windows.h>

#include <cstdint>

// The field's number. An empty field, or text that is not a number, gives 0
// (no wait). Digits the platform cannot translate, a number beyond 32 bits,
// give the largest value, so the caller's bound applies as to any large delay.
uint32_t ReadDelayField(HWND dialog);
