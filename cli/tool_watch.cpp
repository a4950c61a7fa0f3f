#include "cli/tool_run.h"

#include <sstream>

std::optional<LoadedImage> ToolRun::LoadVersion(FileWatch &watch, const std::atomic<int> &stop) {
    // A save under way reads as a bad record or a short file, or as a record
    // file without its end (cut at a line end). The file is read again when
    // it changes, or after a moment, before that counts; a file that stays
    // without its end is taken then, with the warning.
    constexpr int RETRIES = 3;
    constexpr int RETRY_MS = 300;
    for (int retry = 0;; ++retry) {
        std::istringstream none; // a watched file is never "-"
        Result<LoadedImage> loaded = LoadCommandFile(o_, none, &stop);
        if (loaded && loaded->stopped)
            return std::nullopt;
        if (loaded && (!loaded->endMissing || retry == RETRIES)) {
            Warn(*loaded);
            return std::move(*loaded);
        }
        const WatchResult waited =
            retry == RETRIES ? WatchResult::Failed : WaitOn(watch, stop, RETRY_MS);
        if (waited == WatchResult::Interrupted)
            return std::nullopt;
        if (waited == WatchResult::Failed) {
            Error(loaded.Error());
            return std::nullopt;
        }
    }
}

int ToolRun::Watch(const PortOpener &openPort) {
    if (const Status raw = CheckRawIsNoRecords(o_); !raw) {
        Error(raw.Error());
        return EXIT_FILE;
    }
    // Watched before the first reading, so a save during a write is not missed.
    Result<std::unique_ptr<FileWatch>> watch = WatchFile(o_.file);
    if (!watch) {
        Error(watch.Error());
        return EXIT_FILE;
    }
    static const std::atomic<int> never{0};
    const std::atomic<int> &stop = *(io_.interrupted ? io_.interrupted : &never);
    std::unique_ptr<Port> port;
    std::optional<BoardRegisters> registers;
    std::optional<ChipCycles> cycles;
    bool told = false;
    while (!stop) {
        if (const std::optional<LoadedImage> image = LoadVersion(**watch, stop)) {
            if (!cycles) { // the port opens with the first good version
                Result<std::unique_ptr<Port>> opened = openPort();
                if (!opened) {
                    Error(opened.Error());
                    return EXIT_PORT;
                }
                port = std::move(*opened);
                port_ = port.get();
                registers.emplace(*port_);
                registers->ProgrammerInit();
                cycles.emplace(*registers, clock_);
            }
            startUs_ = endUs_ = clock_.NowUs();
            bar_.Start(startUs_);
            image_ = &*image;
            const int code = Program(*cycles, image->block);
            image_ = nullptr;
            if (code != EXIT_OK && code != EXIT_DIFFERS) // a stop or the port: the end
                return Closed(code);
            skipSame_ = true; // the chip holds the last version: only the changes go
        }
        if (!told && io_.errIsTerminal && !o_.quiet) {
            io_.err << Say(Msg::Watching, o_.file) << '\n';
            told = true;
        }
        WatchResult waited;
        do // a folder gone is told, and waited for
            waited = WaitOn(**watch, stop, -1);
        while (waited == WatchResult::TimedOut);
        if (waited == WatchResult::Failed) {
            Error(Say(Msg::WatchFailed, o_.file));
            return port_ ? Closed(EXIT_FILE) : EXIT_FILE;
        }
    }
    // Ctrl-C while waiting: the way a watch ends.
    return port_ ? Closed(EXIT_OK) : EXIT_OK;
}
