// The operator's commands: pick the image file, read, program and compare the chip.
#pragma once

#include "driver/chip_cycles.h"

#include <windows.h>
#include <commdlg.h>

#include <cstdint>

// The block of the running command; only its first length bytes take part.
extern uint8_t BlockBuffer[CHIP_SIZE];
// The image file's path: the open-file dialog's file-name buffer (all of it),
// and the path field's copy for Read, Write and Compare (at most 259 characters).
constexpr int PATH_BUFFER_UNITS = 1024;
extern wchar_t PathBuffer[PATH_BUFFER_UNITS];

// The open-file dialog's one record, never reset during the run. Start-up
// stores the module handle in it, the dialog's initialisation the owner.
extern OPENFILENAMEW OpenFileRecord;

// The board the commands drive, set by start-up before the dialog exists.
extern ChipCycles *DialogChip;

void OnBrowse(HWND dialog);
void OnReadChip(HWND dialog);
void OnWriteChip(HWND dialog);
void OnCompare(HWND dialog);
