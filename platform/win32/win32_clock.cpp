#include <windows.h>
#include <mmsystem.h>

#include "win32_clock.h"

#include <algorithm>
#include <atomic>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION // Windows 10 1803; older MinGW headers lack it
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

int64_t TicksPerSecond() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

uint64_t NowUs() {
    static const int64_t perSecond = TicksPerSecond();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const int64_t t = now.QuadPart;
    return static_cast<uint64_t>(t / perSecond * 1000000 + t % perSecond * 1000000 / perSecond);
}

bool SleepOn(HANDLE timer, uint64_t us) {
    LARGE_INTEGER due;
    due.QuadPart = -static_cast<LONGLONG>(us * 10); // relative, in 100 ns
    return SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE) &&
           WaitForSingleObject(timer, INFINITE) == WAIT_OBJECT_0;
}

// A high-resolution waitable timer, or null where the system has none. Older
// Windows refuse the flag; Wine accepts it but wakes such a timer no sooner
// than a plain one, about 1 ms late on a 0.1 ms sleep, and later than Sleep
// on long ones. So the timer counts only when the best of three 0.2 ms
// sleeps on it ends within 0.3 ms of its time.
HANDLE FineTimer() {
    static const HANDLE timer = [] {
        HANDLE t = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                          TIMER_ALL_ACCESS);
        uint64_t bestUs = UINT64_MAX;
        for (int i = 0; t && i < 3; ++i) {
            const uint64_t start = NowUs();
            if (!SleepOn(t, 200))
                break;
            bestUs = std::min(bestUs, NowUs() - start);
        }
        if (t && bestUs > 500) {
            CloseHandle(t);
            t = nullptr;
        }
        return t;
    }();
    return timer;
}

// How long before the deadline a wait stops sleeping and spins. Sleep ends on
// a timer tick, up to a millisecond late with the timer raised; the
// high-resolution timer could not be measured on a real Windows here, and
// under Wine Sleep woke 0.09-0.13 ms late (tools/bench/wake_latency_bench).
// So, as on Linux, the margin follows the recent sleeps' lateness: their 98th
// percentile (up 49 us after a wake-up later than it, down 1 us after one
// within it), from the 1 ms that held before, within 0.1-3 ms. Not the 90th
// of Linux: a Sleep late past the margin costs up to a tick, and under Wine
// (load 10-15) the 90th made a whole chip's write 1.009 of the ideal where a
// fixed 1 ms gave 1.006; the 98th gave 1.005-1.007 where 1 ms gave 1.012 (load
// 17-29). One for the process: the dialog makes a clock for each wait.
constexpr uint32_t MARGIN_START_US = 1000, MARGIN_MIN_US = 100, MARGIN_MAX_US = 3000;
std::atomic<uint32_t> MarginUs{MARGIN_START_US};

void LearnLateness(uint64_t deadlineUs) {
    const uint64_t now = NowUs();
    const uint32_t margin = MarginUs;
    MarginUs = now > deadlineUs && now - deadlineUs > margin ? std::min(margin + 49, MARGIN_MAX_US)
                                                             : std::max(margin - 1, MARGIN_MIN_US);
}

// Windows 11 gives a process whose windows are all hidden or covered no
// timer resolution above the default (15.6 ms) unless it opts out; the dialog
// is such a process while a write runs behind another window. The call is
// there from Windows 8 and the flag from Windows 11; older systems refuse the
// information class or lack the function, and Wine may too: then nothing.
void KeepTimerResolutionWhenHidden() {
    using SetInformation = BOOL(WINAPI *)(HANDLE, PROCESS_INFORMATION_CLASS, LPVOID, DWORD);
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const auto set = kernel ? reinterpret_cast<SetInformation>(reinterpret_cast<void *>(
                                  GetProcAddress(kernel, "SetProcessInformation")))
                            : nullptr;
    if (!set)
        return;
    PROCESS_POWER_THROTTLING_STATE state{};
    state.Version = PROCESS_POWER_THROTTLING_CURRENT_VERSION;
    state.ControlMask = PROCESS_POWER_THROTTLING_IGNORE_TIMER_RESOLUTION;
    state.StateMask = 0; // not throttled: the resolution asked for stays
    set(GetCurrentProcess(), ProcessPowerThrottling, &state, sizeof state);
}

} // namespace

uint64_t Win32Clock::NowUs() {
    return ::NowUs();
}

void Win32Clock::SleepUntilUs(uint64_t deadlineUs) {
    const HANDLE timer = FineTimer();
    const uint64_t now = NowUs();
    if (timer && deadlineUs > now && SleepOn(timer, deadlineUs - now)) {
        LearnLateness(deadlineUs);
        return;
    }
    // Sleep counts whole milliseconds: under one only a yield, so polls near a
    // byte's end stay dense, and nothing to learn from. Else the nearest: it
    // may end half a millisecond early, which a poll does not mind, and late
    // by the rounding and the tick, which the margin learns.
    if (deadlineUs < now + 1000) {
        Sleep(0);
        return;
    }
    Sleep(static_cast<DWORD>((deadlineUs - now + 500) / 1000));
    LearnLateness(deadlineUs);
}

void Win32Clock::WaitMilliseconds(uint32_t ms) {
    PreciseWait(*this, ms, MarginUs);
}

void WaitMilliseconds(uint32_t ms) {
    Win32Clock clock;
    clock.WaitMilliseconds(ms);
}

PreciseWaits::PreciseWaits() : raised_(timeBeginPeriod(1) == TIMERR_NOERROR) {
    KeepTimerResolutionWhenHidden();
    FineTimer(); // its trial sleeps before the first wait, not in it
}

PreciseWaits::~PreciseWaits() {
    if (raised_)
        timeEndPeriod(1);
}

std::unique_ptr<Clock> MakePlatformClock() {
    return std::make_unique<Win32Clock>();
}
