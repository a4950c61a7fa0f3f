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
    LinkedInpout32Port port;
    Win32Clock clock;
    BoardRegisters registers(port);
    ChipCycles cycles(registers, clock);
    // The board is put into its idle state before any window exists, even if
    // the dialog then cannot be created.
    registers.ProgrammerInit();
    const HINSTANCE module = GetModuleHandleW(nullptr);
    DialogContext context(cycles, module);
    DialogBoxParamW(module, MAKEINTRESOURCEW(IDD_MAIN), nullptr, MainDialogProc,
                    reinterpret_cast<LPARAM>(&context));
    ExitProcess(0);
}
