/*
 * Drives a parallel port through the exports of inpout32.dll. Open makes a port only once the
 * library and both access functions are there, so reads and writes call the pointers unchecked.
 * The object owns the module until its destructor unloads it.
 */
#include "loaded_port.h"

#include "driver/board_registers.h"
#include "text/messages.h"
#include "windows_error.h"

namespace {

// A missing export stays null through both casts, so the caller has to test the result before
// calling it.
template <class F> F Export(HMODULE library, const char *name) {
    // GetProcAddress gives a generic pointer; the library's ABI fixes the real type.
    return reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(library, name)));
}

} // namespace

Result<std::unique_ptr<LoadedInpout32Port>> LoadedInpout32Port::Open(uint16_t base) {
    HMODULE library = LoadLibraryW(L"inpout32.dll");
    if (!library)
        return Fail{Say(Msg::LibraryMissing, WindowsErrorText(GetLastError()))};
    const auto out = Export<Out32Function>(library, "Out32");
    const auto in = Export<Inp32Function>(library, "Inp32");
    if (!out || !in) {
        FreeLibrary(library);
        return Fail{Say(Msg::LibraryNotPortLibrary)};
    }
    // Versions that carry a kernel driver say whether it runs; without it every
    // access goes nowhere.
    if (const auto driverOpen = Export<IsInpOutDriverOpenFunction>(library, "IsInpOutDriverOpen")) {
        if (!driverOpen()) {
            FreeLibrary(library);
            return Fail{Say(Msg::LibraryDriverNotRunning)};
        }
    }
    // The constructor is private, out of make_unique's reach. From here the destructor frees the
    // library.
    return std::unique_ptr<LoadedInpout32Port>(new LoadedInpout32Port(library, out, in, base));
}

LoadedInpout32Port::~LoadedInpout32Port() {
    FreeLibrary(library_);
}

void LoadedInpout32Port::WriteData(uint32_t value) {
    // The cast keeps all 16 bits: base 0xE000 becomes -8192, the same port to the library.
    out_(static_cast<short>(base_), static_cast<short>(value));
}

void LoadedInpout32Port::WriteControl(uint32_t value) {
    out_(static_cast<short>(base_ + CONTROL_OFFSET), static_cast<short>(value));
}

uint8_t LoadedInpout32Port::ReadStatus() {
    return static_cast<uint8_t>(in_(static_cast<short>(base_ + STATUS_OFFSET)));
}
