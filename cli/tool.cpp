#include "cli/tool.h"

#include "cli/command_file.h"
#include "cli/messages.h"
#include "cli/part_report.h"
#include "cli/progress.h"
#include "cli/report.h"
#include "core/board_test.h"
#include "core/checksum.h"
#include "driver/chip_protection.h"
#include "platform/file_watch.h"
#include "platform/tool_console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>

namespace {

std::string Label(TransferPhase phase) {
    switch (phase) {
    case TransferPhase::ReadBefore:
        return Say(Msg::LabelReadFirst);
    case TransferPhase::Program:
        return Say(Msg::LabelProgram);
    case TransferPhase::ReadBack:
        return Say(Msg::LabelReadBack);
    case TransferPhase::Read:
        break;
    }
    return Say(Msg::LabelRead);
}

std::string ChecksumLine(const std::vector<uint8_t> &bytes) {
    char line[48];
    std::snprintf(line, sizeof line, "sum16 0x%04X crc32 0x%08X",
                  static_cast<unsigned>(Sum16(bytes.data(), bytes.size())),
                  static_cast<unsigned>(Crc32(bytes.data(), bytes.size())));
    return line;
}

class ToolRun {
  public:
    ToolRun(const ToolOptions &options, Clock &clock, const ToolIo &io)
        : o_(options), clock_(clock), io_(io),
          bar_(io.progress ? *io.progress : io.err, io.errIsTerminal && !options.quiet,
               io.progressWidth) {}

    int Run(const PortOpener &openPort) {
        std::optional<LoadedImage> image;
        if (const std::optional<int> ended = Prepare(image))
            return *ended;
        return OnPort(openPort);
    }
    // What comes before the port: the file loaded into image, the target of
    // read made ready; the exit code when the command ends there.
    std::optional<int> Prepare(std::optional<LoadedImage> &image);
    // The command on the port, with image_ loaded.
    int OnPort(const PortOpener &openPort);
    void UseImage(const LoadedImage *image) { image_ = image; }
    // write --watch: the file written again, each time it changes.
    int Watch(const PortOpener &openPort);

  private:
    // The file as it is now, retried while a save may still be under way;
    // nullopt once an error is reported, or when stop is set.
    std::optional<LoadedImage> LoadVersion(FileWatch &watch, const std::atomic<int> &stop);
    // The watch's wait; a folder gone is told here and taken as a time-out.
    WatchResult WaitOn(FileWatch &watch, const std::atomic<int> &stop, int timeoutMs) {
        const WatchResult waited = watch.Wait(stop, timeoutMs);
        if (waited != WatchResult::FolderGone)
            return waited;
        if (!o_.quiet)
            io_.err << "x2816: " << Say(Msg::Warning, Say(Msg::WatchFolderGone, o_.file)) << '\n';
        return WatchResult::TimedOut;
    }
    void Warn(const LoadedImage &image) {
        if (!image.warning.empty() && !o_.quiet)
            io_.err << "x2816: " << Say(Msg::Warning, image.warning) << '\n';
    }
    int ChecksumOfFile(const LoadedImage &image);
    int Protection(ChipCycles &cycles);
    int TestBoardLines(ChipCycles &cycles);
    int Read(ChipCycles &cycles);
    int Compare(ChipCycles &cycles, const BlockImage &expected);
    int Checksum(ChipCycles &cycles);
    int Program(ChipCycles &cycles, const BlockImage &image);
    // The whole block with the read cycle, or the exit code that ends the
    // command: interrupted (saying `after` what), or the port failed.
    std::optional<int> ReadWholeBlock(ChipCycles &cycles, BlockRead &read,
                                      const std::string &after);

    bool Progress(TransferPhase phase, uint32_t done, uint32_t total) {
        return Tick(Label(phase), done, total);
    }
    // Told after every byte of any command: draws the line; false stops it.
    bool Tick(const std::string &label, uint32_t done, uint32_t total,
              ProgressUnit unit = ProgressUnit::Bytes);
    // The port's own failure, or the interrupt, once the command has ended.
    int Stopped(const std::string &howFar);
    // The run's code once the port is closed: exit 4 when it could not keep its state.
    int Closed(int code);
    bool StopAsked() const { return io_.interrupted && *io_.interrupted; }
    bool PortFailing() const { return !port_->Failure().empty(); }
    // Reports an access that failed on the way, even on the last byte.
    bool PortFailed() {
        const std::string failure =
            port_ ? port_->Failure() : std::string(); // none before it opens
        if (!failure.empty())
            Error(failure);
        return !failure.empty();
    }
    // Names the part when --chip chose it.
    void Summary(const std::string &line) {
        if (!o_.quiet)
            io_.err << (o_.partGiven ? std::string(o_.part->name) + ": " : "") << line << '\n';
    }
    void Error(const std::string &message) { io_.err << "x2816: " << message << '\n'; }
    // A line on stdout, there at once; a failed write is the command's error.
    bool PutResult(const std::string &line) {
        errno = 0;
        io_.out << line << '\n';
        return ResultFlushed();
    }
    // What went to stdout since errno was cleared, flushed; false once said why not.
    bool ResultFlushed() {
        io_.out << std::flush;
        if (!io_.out)
            Error(Say(Msg::OutputLost, SystemErrorText(errno)));
        return static_cast<bool>(io_.out);
    }
    // From the port's opening to the last byte: the time the progress line ends on.
    std::string Elapsed() const { return FormatDuration(endUs_ - startUs_); }
    // The file as the summaries name it.
    std::string FileName() const {
        if (o_.file != STDIO_FILE)
            return o_.file;
        return o_.command == ToolCommand::Read ? "stdout" : "stdin";
    }
    // For a record file: how much of the image the block took.
    std::string ImageUse() const {
        if (!image_ || o_.format == ImageFormat::Raw)
            return std::string();
        return Say(image_->outsideAtLeast ? Msg::ImageUseAtLeast : Msg::ImageUse,
                   image_->block.DefinedCount(), image_->outside);
    }

    const ToolOptions &o_;
    Clock &clock_;
    const ToolIo &io_;
    ProgressBar bar_;
    const LoadedImage *image_ = nullptr;
    Port *port_ = nullptr;
    uint64_t startUs_ = 0;
    bool skipSame_ = o_.skipSame;
    uint64_t endUs_ = 0; // the last byte's progress
    std::optional<ReadTarget> target_;
};

// A file taken as raw by its name whose start reads as records: the message
// that refuses it, else empty. Programming its text would put garbage into the
// chip, so it is refused rather than warned of; -f raw takes it all the same.
// Only a regular file is looked at: a pipe's bytes would be gone for the load.
std::string RecordsTakenAsRaw(const ToolOptions &o) {
    std::error_code none;
    if (o.format != ImageFormat::Raw || o.formatGiven || o.file.empty() || o.file == STDIO_FILE ||
        o.command == ToolCommand::Read ||
        !std::filesystem::is_regular_file(std::filesystem::u8path(o.file), none))
        return std::string();
    constexpr size_t LOOKED_AT = 4096;
    std::string start(LOOKED_AT, '\0');
    std::ifstream in(std::filesystem::u8path(o.file), std::ios::binary);
    in.read(start.data(), static_cast<std::streamsize>(start.size()));
    start.resize(static_cast<size_t>(in.gcount()));
    const std::optional<ImageFormat> records = RecordFormatOfText(start);
    if (!records)
        return std::string();
    return Say(*records == ImageFormat::IntelHex ? Msg::RawHoldsIntelHex : Msg::RawHoldsSRecords,
               o.file);
}

std::optional<int> ToolRun::Prepare(std::optional<LoadedImage> &image) {
    if (const std::string refused = RecordsTakenAsRaw(o_); !refused.empty()) {
        Error(refused);
        return EXIT_FILE;
    }
    if (!o_.file.empty() && o_.command != ToolCommand::Read) {
        std::istringstream none;
        Result<LoadedImage> loaded = LoadCommandFile(o_, io_.in ? *io_.in : none, io_.interrupted);
        if (!loaded) {
            // A stop ends a read that waits (a terminal, a FIFO without a writer).
            if (StopAsked())
                return Stopped(Say(Msg::StoppedLoading, FileName()));
            Error(loaded.Error());
            return EXIT_FILE;
        }
        image = std::move(*loaded);
        image_ = &*image;
        Warn(*image);
    }
    if (o_.command == ToolCommand::Read) {
        if (o_.file == STDIO_FILE && io_.outIsTerminal && o_.format == ImageFormat::Raw) {
            Error(Say(Msg::BinaryToTerminal));
            return EXIT_USAGE;
        }
        Result<ReadTarget> target = PrepareReadTarget(o_, io_.interrupted);
        if (!target) {
            if (StopAsked())
                return Stopped(Say(Msg::StoppedLoading, FileName()));
            Error(target.Error());
            return EXIT_FILE;
        }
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
    port_ = opened->get();
    startUs_ = endUs_ = clock_.NowUs();
    bar_.Start(startUs_);
    BoardRegisters registers(*port_);
    registers.ProgrammerInit();
    ChipCycles cycles(registers, clock_);

    int code = EXIT_USAGE;
    switch (o_.command) {
    case ToolCommand::Read:
        code = Read(cycles);
        break;
    case ToolCommand::Write:
        code = Program(cycles, image_->block);
        break;
    case ToolCommand::Verify:
        code = Compare(cycles, image_->block);
        break;
    case ToolCommand::Blank:
        code = Compare(cycles, BlockImage::Filled(o_.chipOffset, o_.length, 0xFF));
        break;
    case ToolCommand::Erase:
        code = Program(cycles, BlockImage::Filled(o_.chipOffset, o_.length, 0xFF));
        break;
    case ToolCommand::Checksum:
        code = Checksum(cycles);
        break;
    case ToolCommand::Unlock:
    case ToolCommand::Lock:
        code = Protection(cycles);
        break;
    case ToolCommand::TestBoard:
        code = TestBoardLines(cycles);
        break;
    case ToolCommand::Chips:
        break;
    }
    return Closed(code);
}

int ToolRun::Closed(int code) {
    // What the port could not keep (the sim's chip file) outweighs a command
    // that went well or found a difference; a stop or an error stays the code.
    if (const std::string lost = ClosePort(*port_); !lost.empty()) {
        Error(lost);
        if (code == EXIT_OK || code == EXIT_DIFFERS)
            code = EXIT_PORT;
    }
    return code;
}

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
    if (const std::string refused = RecordsTakenAsRaw(o_); !refused.empty()) {
        Error(refused);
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

bool ToolRun::Tick(const std::string &label, uint32_t done, uint32_t total, ProgressUnit unit) {
    endUs_ = clock_.NowUs();
    bar_.Update(label, done, total, endUs_, unit);
    if (io_.interrupted && *io_.interrupted)
        return false;
    return port_->Failure().empty();
}

int ToolRun::Stopped(const std::string &howFar) {
    bar_.Finish();
    if (PortFailed()) {
        io_.err << Say(Msg::PortStopped, howFar) << '\n';
        return EXIT_PORT;
    }
    io_.err << Say(Msg::Interrupted, howFar) << '\n';
    return EXIT_SIGNAL_BASE + *io_.interrupted;
}

int ToolRun::ChecksumOfFile(const LoadedImage &image) {
    const std::vector<uint8_t> bytes = image.block.DefinedBytes();
    if (!PutResult(ChecksumLine(bytes)))
        return EXIT_OUTPUT;
    const std::string use = ImageUse();
    if (!o_.quiet) // the chip plays no part here
        io_.err << Say(Msg::ChecksumOfFile, bytes.size(), FileName())
                << (use.empty() ? "" : " (" + use + ")") << '\n';
    return EXIT_OK;
}

std::optional<int> ToolRun::ReadWholeBlock(ChipCycles &cycles, BlockRead &read,
                                           const std::string &after) {
    auto hook = [this](TransferPhase p, uint32_t done, uint32_t total) {
        return Progress(p, done, total);
    };
    read = ReadBlock(cycles, o_.chipOffset, o_.length, TransferPhase::Read, hook);
    if (read.interrupted || PortFailing())
        return Stopped(Say(Msg::BytesRead, read.end.done, o_.length) + after);
    bar_.Finish();
    return std::nullopt;
}

int ToolRun::Read(ChipCycles &cycles) {
    const std::string left =
        o_.file == STDIO_FILE ? Say(Msg::NothingWritten) : Say(Msg::FileLeftAsItWas, o_.file);
    BlockRead read;
    if (const std::optional<int> ended = ReadWholeBlock(cycles, read, left))
        return *ended;
    const ByteWriter toOut = io_.rawOut ? io_.rawOut : [this](const std::string &bytes) -> Status {
        errno = 0;
        io_.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!io_.out.flush())
            return Fail{Say(Msg::OutputLost, SystemErrorText(errno))};
        return {};
    };
    if (const Status saved = SaveCommandFile(o_, *target_, read.bytes, toOut); !saved) {
        // A stop ends a write that waits: a FIFO without a reader, a full pipe.
        if (StopAsked())
            return Stopped(Say(Msg::BytesRead, o_.length, o_.length) + left);
        Error(saved.Error());
        return o_.file == STDIO_FILE ? EXIT_OUTPUT : EXIT_FILE;
    }
    Summary(Say(Msg::ReadSummary, o_.length, BlockAddress(o_.chipOffset), FileName(), Elapsed()));
    return EXIT_OK;
}

int ToolRun::Compare(ChipCycles &cycles, const BlockImage &expected) {
    BlockRead read;
    if (const std::optional<int> ended = ReadWholeBlock(cycles, read, ""))
        return *ended;
    const Comparison comparison = CompareImage(expected, read.bytes.data());
    const bool blank = o_.command == ToolCommand::Blank;
    if (comparison.Result() == TransferOutcome::Differs) {
        if (blank)
            PrintNotBlank(io_.err, comparison);
        else
            PrintDifferences(io_.err, comparison);
        return EXIT_DIFFERS;
    }
    const std::string use = ImageUse();
    if (blank)
        Summary(Say(Msg::BlankSummary, o_.length, BlockAddress(o_.chipOffset), Elapsed()));
    else
        Summary(Say(Msg::VerifySummary, comparison.compared, BlockAddress(o_.chipOffset),
                    FileName(), Elapsed()) +
                (use.empty() ? "" : ": " + use));
    return EXIT_OK;
}

int ToolRun::Checksum(ChipCycles &cycles) {
    BlockRead read;
    if (const std::optional<int> ended = ReadWholeBlock(cycles, read, ""))
        return *ended;
    if (!PutResult(ChecksumLine(read.bytes)))
        return EXIT_OUTPUT;
    Summary(Say(Msg::ChecksumSummary, o_.length, BlockAddress(o_.chipOffset), Elapsed()));
    return EXIT_OK;
}

int ToolRun::Program(ChipCycles &cycles, const BlockImage &image) {
    auto hook = [this](TransferPhase p, uint32_t done, uint32_t total) {
        return Progress(p, done, total);
    };
    // On a part with software data protection the block is read first, so
    // that a protected chip is told by the bytes meant to change (the bytes
    // it already held prove nothing). That costs one read of the block.
    const WriteOptions options{o_.delayMs,
                               o_.poll,
                               skipSame_,
                               o_.part->byteLoadWindowUs,
                               o_.pages ? o_.part->pageSize : 0,
                               o_.part->sdp};
    const WriteReport report = ProgramImage(cycles, image, options, hook);
    // A port that failed on the last byte stops the command as one that failed before it.
    if (report.outcome == TransferOutcome::Interrupted || PortFailing()) {
        switch (report.end.phase) {
        case TransferPhase::ReadBefore:
            return Stopped(Say(Msg::StoppedReadingFirst, report.end.done, image.Length()));
        case TransferPhase::ReadBack:
            return Stopped(
                Say(Msg::StoppedReadingBack, report.toProgram, report.end.done, image.Length()));
        default:
            break;
        }
        std::string message = Say(Msg::BytesProgrammed, report.end.done, report.toProgram);
        if (report.programmed > 0)
            message += Say(Msg::LastProgrammedAt, BlockAddress(report.lastProgrammed));
        return Stopped(message);
    }
    bar_.Finish();

    if (report.outcome == TransferOutcome::Differs) {
        if (report.polled.timedOut > 0)
            io_.err << (o_.pages ? Say(Msg::StillBusyPages, report.polled.timedOut,
                                       report.pages.pages, o_.delayMs)
                                 : Say(Msg::StillBusy, report.polled.timedOut, report.programmed,
                                       o_.delayMs))
                    << '\n';
        PrintDifferences(io_.err, report.readBack, o_.command == ToolCommand::Erase);
        if (NothingTook(image, report))
            io_.err << NothingTookHint(*o_.part, report.programmed) << '\n';
        return EXIT_DIFFERS;
    }

    const bool erase = o_.command == ToolCommand::Erase;
    std::string line = Say(erase ? Msg::EraseSummary : Msg::WriteSummary, report.readBack.compared,
                           BlockAddress(o_.chipOffset), Elapsed());
    std::string details;
    if (skipSame_)
        details = Say(erase ? Msg::SkippedBlank : Msg::SkippedSame, report.programmed,
                      report.alreadyRight);
    for (const std::string &more :
         {PageSummary(report, o_.pages), BusySummary(report.polled, o_.pages), ImageUse()})
        if (!more.empty())
            details += (details.empty() ? "" : "; ") + more;
    if (!details.empty())
        line += ": " + details;
    Summary(line);
    return EXIT_OK;
}

int ToolRun::Protection(ChipCycles &cycles) {
    const bool unlock = o_.command == ToolCommand::Unlock;
    const uint32_t windowUs = o_.part->byteLoadWindowUs;
    const SequenceReport sent = unlock ? UnlockChip(cycles, clock_, o_.delayMs, windowUs)
                                       : LockChip(cycles, clock_, o_.delayMs, windowUs);
    if (PortFailed())
        return EXIT_PORT;
    if (!sent.sent) {
        // Not a port failure: the board answered, the chip may not have taken
        // the command, and a try at a quieter moment may do.
        io_.err << Say(unlock ? Msg::UnlockCut : Msg::LockCut, windowUs, sent.stalls) << '\n';
        return EXIT_DIFFERS;
    }
    const std::string again = sent.stalls == 0   ? std::string()
                              : sent.stalls == 1 ? Say(Msg::SequenceResentOnce)
                                                 : Say(Msg::SequenceResent, sent.stalls);
    // The chip cannot be asked whether it took the sequence, nor whether it
    // has SDP at all: one without takes the first byte as a plain write.
    Summary(Say(unlock ? Msg::UnlockSent : Msg::LockSent, o_.delayMs, again));
    if (!o_.quiet)
        io_.err << Say(Msg::SequenceAsData) << '\n';
    return EXIT_OK;
}

int ToolRun::TestBoardLines(ChipCycles &cycles) {
    static const Msg LABELS[] = {Msg::LabelDataLines, Msg::LabelAddressLines, Msg::LabelCells};
    auto hook = [this](BoardTestStage stage, uint32_t done, uint32_t total) {
        return Tick(Say(LABELS[static_cast<int>(stage)]), done, total, ProgressUnit::Steps);
    };
    if (!o_.quiet)
        io_.err << Say(Msg::BoardTestWritesAll) << '\n';
    const BoardTestReport report = TestBoard(cycles, clock_, hook);
    bar_.Finish();
    if (PortFailed())
        return EXIT_PORT;
    if (report.interrupted)
        return Stopped(Say(Msg::BoardTestStopped, Say(LABELS[static_cast<int>(report.stoppedIn)])));
    const bool passed = PrintBoardTest(io_.err, report, o_.quiet);
    return passed ? EXIT_OK : EXIT_DIFFERS;
}

} // namespace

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
    run.UseImage(start.image ? &*start.image : nullptr);
    return run.OnPort(openPort);
}
