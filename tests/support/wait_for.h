// Waiting for a condition with a time-out, for every test: a test never
// sleeps to let things settle, it polls what it waits for.
#pragma once

#include <chrono>
#include <thread>

// Polls condition every 2 ms until it holds or timeout passes; false on time-out.
template <class Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2)); // the poll interval
    }
    return true;
}
