// The entry point: idle the board, run the dialog, exit with code 0.
#include "driver/board_registers.h"
#include "driver/chip_cycles.h"
#include "platform/win32/linked_port.h"
#include "platform/win32/win32_clock.h"
#include "ui/main_dialog.h"
#include "ui/resource.h"
#include "ui/transfer_commands.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    static LinkedInpout32Port port;
    static Win32Clock clock;
    static BoardRegisters registers(port);
    static ChipCycles cycles(registers, clock);
    DialogChip = &cycles;
    // The board is put into its idle state before any window exists, even if
    // the dialog then cannot be created.
    registers.ProgrammerInit();
    OpenFileRecord.hInstance = GetModuleHandleW(nullptr);
    DialogBoxParamW(OpenFileRecord.hInstance, MAKEINTRESOURCEW(IDD_MAIN), nullptr, MainDialogProc,
                    0);
    ExitProcess(0);
}
