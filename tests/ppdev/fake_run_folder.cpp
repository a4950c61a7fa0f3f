/*
 * Gives the running test an emptied folder of its own and the variables that load the fake port
 * with its files there. The fake appends to its log and trace, so a test with several runs calls
 * Remove between them.
 */
#include "tests/ppdev/fake_run_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

FakeRunFolder::FakeRunFolder() {
    // Null outside a running test, so the object must be built within one, as a fixture member is.
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char &c : name)
        if (c == '/')
            c = '_'; // parameterised names
    path_ = std::string(PPDEV_RUN_DIR) + "/" + name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

std::vector<std::string> FakeRunFolder::PreloadEnvironment() const {
    // The fake goes ahead of the sanitizer runtime, which would otherwise
    // refuse to start.
    const char *asan = std::getenv("ASAN_OPTIONS");
    return {"LD_PRELOAD=" FAKE_PARPORT_LIBRARY,
            std::string("ASAN_OPTIONS=") + (asan ? asan + std::string(":") : "") +
                "verify_asan_link_order=0",
            "FAKE_PARPORT_LOG=" + Path("log"), "FAKE_PARPORT_TRACE=" + Path("trace"),
            "FAKE_PARPORT_CHIP=" + Path("chip")};
}

void FakeRunFolder::Remove(const std::string &name) const {
    std::filesystem::remove(Path(name));
}
