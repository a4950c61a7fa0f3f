#include "transfer_commands.h"

#include "transfer_params.h"

OPENFILENAMEW OpenFileRecord = {};

void OnBrowse(HWND) {}

void OnReadChip(HWND dialog) { ReadTransferParams(dialog); }

void OnWriteChip(HWND dialog) { ReadTransferParams(dialog); }

void OnCompare(HWND dialog) { ReadTransferParams(dialog); }
