// The operator's commands: pick the image file, read, program and compare the chip.
#pragma once

#include <windows.h>
#include <commdlg.h>

// The open-file dialog's one record, never reset during the run. Start-up
// stores the module handle in it, the dialog's initialisation the owner.
extern OPENFILENAMEW OpenFileRecord;

void OnBrowse(HWND dialog);
void OnReadChip(HWND dialog);
void OnWriteChip(HWND dialog);
void OnCompare(HWND dialog);
