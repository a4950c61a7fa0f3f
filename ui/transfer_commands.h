// The operator's commands: pick the image file, read, program and compare the chip.
#pragma once

#include "driver/chip_cycles.h"

#include <windows.h>
#include <commdlg.h>

#include <cstdint>

// The image file's path: the open-file dialog's file-name buffer (all of it),
// and the path field's copy for Read, Write and Compare (at most 259 characters).
constexpr int PATH_BUFFER_UNITS = 1024;

// What the dialog keeps for its whole run. Start-up makes one and hands it to
// the dialog through DialogBoxParamW's lParam; the dialog keeps it in DWLP_USER.
struct DialogContext {
    explicit DialogContext(ChipCycles &board, HINSTANCE module);

    ChipCycles &chip; // the board the commands drive
    // The block of the running command; only its first length bytes take part.
    uint8_t block[CHIP_SIZE] = {};
    wchar_t path[PATH_BUFFER_UNITS] = {};
    // The open-file dialog's one record, never reset during the run: after a
    // choice the platform leaves the filter index in use here, and the next
    // browse opens with it. The dialog's initialisation stores the owner.
    OPENFILENAMEW openFile;
};

void OnBrowse(HWND dialog, DialogContext &context);
void OnReadChip(HWND dialog, DialogContext &context);
void OnWriteChip(HWND dialog, DialogContext &context);
void OnCompare(HWND dialog, DialogContext &context);
