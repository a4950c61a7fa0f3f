// A stand-in program for the harness's own tests: a dialog "box probe" that,
// when it gets WM_APP, opens one message box of the type given on its command
// line (hexadecimal) and exits with the id of the button that answered it.
#include <windows.h>

#include <cwchar>

namespace {

UINT BoxType = MB_OK;

INT_PTR CALLBACK ProbeProc(HWND dialog, UINT message, WPARAM, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_APP:
        EndDialog(dialog, MessageBoxW(dialog, L"Текст пробы", nullptr, BoxType));
        return TRUE;
    }
    return FALSE;
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    BoxType = static_cast<UINT>(std::wcstoul(commandLine, nullptr, 16));
    // Template: header, no menu, default class, the title, the font.
    alignas(DWORD) WORD buffer[64] = {};
    auto *header = reinterpret_cast<DLGTEMPLATE *>(buffer);
    header->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_SETFONT | DS_CENTER;
    header->cx = 120;
    header->cy = 40;
    WORD *p = reinterpret_cast<WORD *>(header + 1);
    *p++ = 0;
    *p++ = 0;
    for (const wchar_t *c = L"box probe"; *c; ++c)
        *p++ = static_cast<WORD>(*c);
    *p++ = 0;
    *p++ = 8;
    for (const wchar_t *c = L"MS Sans Serif"; *c; ++c)
        *p++ = static_cast<WORD>(*c);
    *p = 0;
    ExitProcess(
        static_cast<UINT>(DialogBoxIndirectParamW(instance, header, nullptr, ProbeProc, 0)));
}
