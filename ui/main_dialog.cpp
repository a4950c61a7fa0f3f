#include "main_dialog.h"

#include "resource.h"
#include "transfer_commands.h"

#include <initializer_list>

void OnToggleExtra(HWND dialog, HWND checkBox) {
    // An automatic check box has already flipped when it notifies: this is the new state.
    const int show = SendMessageW(checkBox, BM_GETCHECK, 0, 0) != 0 ? SW_SHOW : SW_HIDE;
    for (int id : {IDC_FILE_OFFSET, IDC_FILE_OFFSET_LABEL, IDC_CHIP_OFFSET, IDC_CHIP_OFFSET_LABEL,
                   IDC_LENGTH, IDC_LENGTH_LABEL})
        ShowWindow(GetDlgItem(dialog, id), show);
}

namespace {

DialogContext &Context(HWND dialog) {
    return *reinterpret_cast<DialogContext *>(GetWindowLongPtrW(dialog, DWLP_USER));
}

} // namespace

INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return TRUE;
    case WM_INITDIALOG: {
        // The context comes with the dialog's creation; the messages before this
        // one (the font, the frame) need none.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        DialogContext &context = Context(dialog);
        context.openFile.hwndOwner = dialog;
        HICON icon = LoadIconW(context.openFile.hInstance, MAKEINTRESOURCEW(IDI_MAIN));
        SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
        return TRUE; // the platform puts the focus on the first tab stop, the path field
    }
    case WM_COMMAND:
        // The whole wParam is compared: only BN_CLICKED (code 0, also the code of
        // Enter and Esc) starts anything; the fields' notifications do not.
        switch (wParam) {
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        case IDC_READ:
            OnReadChip(dialog, Context(dialog));
            return TRUE;
        case IDC_WRITE:
            OnWriteChip(dialog, Context(dialog));
            return TRUE;
        case IDC_COMPARE:
            OnCompare(dialog, Context(dialog));
            return TRUE;
        case IDC_EXTRA:
            OnToggleExtra(dialog, reinterpret_cast<HWND>(lParam));
            return TRUE;
        case IDOK:
            OnBrowse(dialog, Context(dialog));
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}
