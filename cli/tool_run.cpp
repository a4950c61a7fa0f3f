/*
 * Takes a run from its options to its exit code. Prepare does what needs no board and may end the
 * run there; OnPort then opens the port, runs the command's method from the table and closes the
 * port. Meanwhile Tick draws progress and answers whether to go on, and Stopped turns a refusal
 * into a message and a code. For several boards, StartTool's result carries the loaded image to
 * the ToolRun of each.
 */
#include "cli/tool_run.h"

#include "cli/command_table.h"
#include "cli/part_report.h"

#include <sstream>

std::optional<int> ToolRun::Prepare(std::optional<LoadedImage> &image) {
    if (const Status raw = CheckRawIsNoRecords(o_); !raw) {
        Error(raw.Error());
        return EXIT_FILE;
    }
    if (!o_.file.empty() && o_.command != ToolCommand::Read) {
        // Takes the place of a null io_.in, so that the file "-" then reads as empty.
        std::istringstream none;
        Result<LoadedImage> loaded = LoadCommandFile(o_, io_.in ? *io_.in : none, io_.interrupted);
        if (!loaded)
            return FileFailed(loaded.Error());
        image = std::move(*loaded);
        // Points into the caller's optional, which has to outlive every later use of image_.
        image_ = &*image;
        Warn(*image);
    }
    if (o_.command == ToolCommand::Read) {
        if (o_.file == STDIO_FILE && io_.outIsTerminal && o_.format == ImageFormat::Raw) {
            Error(Say(Msg::BinaryToTerminal));
            return EXIT_USAGE;
        }
        Result<ReadTarget> target = PrepareReadTarget(o_, io_.interrupted);
        if (!target)
            return FileFailed(target.Error());
        target_ = std::move(*target);
    }
    // A stop asked for while a large file loaded ends here, the board untouched.
    if (StopAsked() && (image || (target_ && target_->stopped)))
        return Stopped(Say(Msg::StoppedLoading, FileName()));
    if (o_.command == ToolCommand::Checksum && image)
        return ChecksumOfFile(*image);
    if (o_.command == ToolCommand::Chips) {
        errno = 0;
        PrintChipParts(io_.out, io_.outColumns);
        return ResultFlushed() ? EXIT_OK : EXIT_OUTPUT;
    }
    return std::nullopt;
}

int ToolRun::OnPort(const PortOpener &openPort) {
    Result<std::unique_ptr<Port>> opened = openPort();
    if (!opened) {
        Error(opened.Error());
        return EXIT_PORT;
    }
    // Borrowed: opened owns the port and destroys it when this call returns, so port_ is good only
    // until then.
    port_ = opened->get();
    // Taken after the opening, so the elapsed time leaves that out; equal values give zero if
    // nothing is ever ticked.
    startUs_ = endUs_ = clock_.NowUs();
    bar_.Start(startUs_);
    BoardRegisters registers(*port_);
    registers.ProgrammerInit();
    ChipCycles cycles(registers, clock_);

    const auto run = CommandOf(o_.command).run; // none for chips, which Prepare ends
    return Closed(run ? (this->*run)(cycles) : EXIT_USAGE);
}

int ToolRun::Closed(int code) {
    // What the port could not keep (the sim's chip file) outweighs a command
    // that went well or found a difference; a stop or an error stays the code.
    if (const Status closed = port_->Close(); !closed) {
        Error(closed.Error());
        // After a failed close EXIT_DIFFERS becomes EXIT_PORT, while the 130 of signal 2 stays
        // 130.
        if (code == EXIT_OK || code == EXIT_DIFFERS)
            code = EXIT_PORT;
    }
    return code;
}

bool ToolRun::Tick(const std::string &label, uint32_t done, uint32_t total, ProgressUnit unit) {
    // Kept at each tick, so Elapsed ends with the last byte and leaves out a later save of the
    // file.
    endUs_ = clock_.NowUs();
    bar_.Update(label, done, total, endUs_, unit);
    return !StopAsked() && !PortFailing();
}

int ToolRun::Stopped(const std::string &howFar) {
    bar_.Finish();
    if (PortFailed()) {
        io_.err << Say(Msg::PortStopped, howFar) << '\n';
        return EXIT_PORT;
    }
    io_.err << Say(Msg::Interrupted, howFar) << '\n';
    // With no port failure it was a signal that led here, so interrupted is not null; signal 2
    // gives 128 + 2 = 130.
    return EXIT_SIGNAL_BASE + *io_.interrupted;
}

int RunTool(const ToolOptions &options, const PortOpener &openPort, Clock &clock,
            const ToolIo &io) {
    ToolRun run(options, clock, io);
    return options.watch ? run.Watch(openPort) : run.Run(openPort);
}

ToolStart StartTool(const ToolOptions &options, Clock &clock, const ToolIo &io) {
    ToolStart start;
    if (!options.watch)
        start.exitCode = ToolRun(options, clock, io).Prepare(start.image);
    return start;
}

int RunToolOnBoard(const ToolOptions &options, const ToolStart &start, const PortOpener &openPort,
                   Clock &clock, const ToolIo &io) {
    ToolRun run(options, clock, io);
    if (options.watch)
        return run.Watch(openPort);
    // Borrowed from start, which must outlive this run; boards can share one image because it is
    // only read.
    run.UseImage(start.image ? &*start.image : nullptr);
    return run.OnPort(openPort);
}
