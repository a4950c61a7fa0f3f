#include "tests/ui/harness/desktop_lock.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

namespace ui_test {

namespace {

constexpr long SLOTS = 32;        // more than tests that ever run at once
constexpr DWORD WAIT_MS = 120000; // a slot lost by a crashed test ends in a failure here

HANDLE Slots() {
    static HANDLE slots = CreateSemaphoreW(nullptr, SLOTS, SLOTS, L"x2816-ui-tests-desktop-slots");
    return slots;
}

HANDLE Writers() {
    static HANDLE writers = CreateMutexW(nullptr, FALSE, L"x2816-ui-tests-desktop-writer");
    return writers;
}

// What the test thread of this process holds.
long SharedDepth = 0;
long ExclusiveDepth = 0;
long SlotsHeld = 0;
bool WriterHeld = false;

bool Take(HANDLE object) {
    const DWORD got = WaitForSingleObject(object, WAIT_MS);
    // Abandoned: a test process died holding the mutex; it is ours all the same.
    if (got == WAIT_OBJECT_0 || got == WAIT_ABANDONED)
        return true;
    ADD_FAILURE() << "the desktop lock stayed taken for " << WAIT_MS / 1000 << " s";
    return false;
}

BOOL CALLBACK CollectOtherWindow(HWND window, LPARAM param) {
    auto &windows = *reinterpret_cast<std::vector<HWND> *>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != GetCurrentProcessId() && IsWindowVisible(window))
        windows.push_back(window);
    return TRUE;
}

// Has every other program's windows answer a sent message, twice. A thread
// takes sent messages before anything else, and its display's queued events
// (Wine: the X server's focus events) when it next waits, so by the second
// answer it has taken both, among them the news of an activation it lost
// before this lock was taken. Taken later, such news moves the activation
// under the lock: Wine gives the front to the desktop, and the focus to no
// window, when the window in front sees its X focus go to another process.
void LetOtherProgramsCatchUp() {
    std::vector<HWND> windows;
    EnumWindows(CollectOtherWindow, reinterpret_cast<LPARAM>(&windows));
    for (int round = 0; round < 2; ++round) {
        for (HWND window : windows) {
            DWORD_PTR ignored = 0;
            SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &ignored);
        }
    }
}

void ReleaseSlots() {
    if (SlotsHeld)
        ReleaseSemaphore(Slots(), SlotsHeld, nullptr);
    SlotsHeld = 0;
}

} // namespace

DesktopLock::DesktopLock(Mode mode) : mode_(mode) {
    if (mode_ == Mode::Shared) {
        if (SharedDepth++ == 0 && ExclusiveDepth == 0 && Take(Slots()))
            SlotsHeld = 1;
        return;
    }
    if (ExclusiveDepth++ > 0)
        return;
    ReleaseSlots();
    WriterHeld = Take(Writers());
    while (WriterHeld && SlotsHeld < SLOTS && Take(Slots()))
        ++SlotsHeld;
    LetOtherProgramsCatchUp();
}

DesktopLock::~DesktopLock() {
    if (mode_ == Mode::Shared) {
        if (--SharedDepth == 0 && ExclusiveDepth == 0)
            ReleaseSlots();
        return;
    }
    if (--ExclusiveDepth > 0)
        return;
    ReleaseSlots();
    if (WriterHeld)
        ReleaseMutex(Writers());
    WriterHeld = false;
    if (SharedDepth > 0 && Take(Slots()))
        SlotsHeld = 1;
}

} // namespace ui_test
