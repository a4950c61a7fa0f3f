// The program's one window: a modal dialog from the template IDD_MAIN.
#pragma once

#include <windows.h>

// lParam of WM_INITDIALOG: the DialogContext (ui/transfer_commands.h), which
// must outlive the dialog.
INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Shows or hides the six extra parameter controls as the check box now stands.
void OnToggleExtra(HWND dialog, HWND checkBox);
