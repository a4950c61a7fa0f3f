// Stand-ins for other builds of the port library, under its name: what the
// .def beside each build exports decides which one it is. The port functions
// reach no board: writes go nowhere and reads see the lines floating high.
#include <windows.h>

extern "C" {

void __stdcall Out32(short, short) {}

short __stdcall Inp32(short) {
    return 0xFF;
}

// Builds that carry a kernel driver answer whether it runs. This one says no
// unless X2816TEST_DRIVER_OPEN is set, so one DLL gives both answers.
BOOL __stdcall IsInpOutDriverOpen() {
    return GetEnvironmentVariableW(L"X2816TEST_DRIVER_OPEN", nullptr, 0) > 0;
}

} // extern "C"
