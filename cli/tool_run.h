// One run of a command, shared by the run's lifecycle (tool_run.cpp), the
// watch (tool_watch.cpp) and the commands on the board (tool_commands.cpp).
// Inside cli/ only.
#pragma once

#include "cli/command_file.h"
#include "cli/progress.h"
#include "cli/report.h"
#include "cli/tool.h"
#include "driver/chip_cycles.h"
#include "platform/file_watch.h"
#include "platform/tool_console.h"
#include "text/messages.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>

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

    // The commands on the board, one a row of the command table.
    int Read(ChipCycles &cycles);
    int Write(ChipCycles &cycles) { return Program(cycles, image_->block); }
    int Verify(ChipCycles &cycles) { return Compare(cycles, image_->block); }
    int Blank(ChipCycles &cycles) {
        return Compare(cycles, BlockImage::Filled(o_.chipOffset, o_.length, 0xFF));
    }
    int Erase(ChipCycles &cycles) {
        return Program(cycles, BlockImage::Filled(o_.chipOffset, o_.length, 0xFF));
    }
    int Checksum(ChipCycles &cycles);
    // unlock and lock
    int Protection(ChipCycles &cycles);
    int TestBoardLines(ChipCycles &cycles);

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
    int Compare(ChipCycles &cycles, const BlockImage &expected);
    int Program(ChipCycles &cycles, const BlockImage &image);
    // The whole block with the read cycle, or the exit code that ends the
    // command: interrupted (saying `after` what), or the port failed.
    std::optional<int> ReadWholeBlock(ChipCycles &cycles, BlockRead &read,
                                      const std::string &after);

    bool Progress(TransferPhase phase, uint32_t done, uint32_t total) {
        return Tick(PhaseLabel(phase), done, total);
    }
    // Told after every byte of any command: draws the line; false stops it.
    bool Tick(const std::string &label, uint32_t done, uint32_t total,
              ProgressUnit unit = ProgressUnit::Bytes);
    // The port's own failure, or the interrupt, once the command has ended.
    int Stopped(const std::string &howFar);
    // A file that could not be loaded or made ready; a stop ends a read that
    // waits (a terminal, a FIFO without a writer), and is the interrupt.
    int FileFailed(const std::string &error) {
        if (StopAsked())
            return Stopped(Say(Msg::StoppedLoading, FileName()));
        Error(error);
        return EXIT_FILE;
    }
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
