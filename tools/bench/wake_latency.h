// The platform's half of wake_latency_bench: its clock and the sleeps it has.
#pragma once

#include <cstdint>
#include <functional>

// Sleeps about us microseconds from now.
using SleepFor = std::function<void(int64_t us)>;
// Measures one kind of sleep under its name and prints the figures.
using MeasureSleep = void (*)(const char *name, const SleepFor &sleep);

// A monotonic clock in microseconds.
int64_t NowUs();

// Calls measure for each of the platform's sleeps, in the conditions given.
void MeasurePlatformSleeps(MeasureSleep measure);
