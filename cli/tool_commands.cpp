/*
 * Carries out the commands on the chip and turns the outcome into an exit code. Block commands
 * read through ReadWholeBlock or write through Program, both passing Progress as the hook that
 * draws the line and can stop the transfer. A stop or a port failure is dealt with first, then
 * differences, and a summary on err comes only after success. They need the port_ and start time
 * that OnPort sets; ChecksumOfFile works on the loaded file and needs neither.
 */
#include "cli/tool_run.h"

#include "cli/part_report.h"
#include "core/board_test.h"
#include "driver/chip_protection.h"

// Sums only the bytes the file defines. The result goes to out before the note on err, so a lost
// line ends the run with no note.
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

// An empty return means the read ran to its end and the caller may use read.bytes; a code means
// the message is already out and the caller just returns it.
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
        // Cleared so that the error text below cannot come from an earlier call.
        errno = 0;
        io_.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!io_.out.flush())
            return Fail{Say(Msg::OutputLost, SystemErrorText(errno))};
        return {};
    };
    // Needs the target_ that Prepare made on this same ToolRun. Saving waits until the whole block
    // is in hand: a read cut short has returned above.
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

// Serves verify and blank: blank expects 0xFF in every byte, so one comparison answers both and
// only the wording differs.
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

// Serves write and erase, erase being an image of 0xFF over the block. The outcome is sorted in
// order: cut short, then read-back differences, then the summary.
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
        // The phase tells what end.done is measured against: the whole image for the first read
        // and the read-back, toProgram while programming.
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
        // A stop before the first programmed byte has no last address to name, so the message
        // leaves it out.
        if (report.programmed > 0)
            message += Say(Msg::LastProgrammedAt, BlockAddress(report.lastProgrammed));
        return Stopped(message);
    }
    bar_.Finish();

    if (report.outcome == TransferOutcome::Differs) {
        // The total follows the mode: pages when writing by page, bytes otherwise.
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
    // Joins the pieces that have text. With a skipped note A, no page or busy text and an image
    // use B, details becomes "A; B" and the line ends in ": A; B"; with no piece at all the line
    // stays bare.
    for (const std::string &more :
         {PageSummary(report, o_.pages), BusySummary(report.polled, o_.pages), ImageUse()})
        if (!more.empty())
            details += (details.empty() ? "" : "; ") + more;
    if (!details.empty())
        line += ": " + details;
    Summary(line);
    return EXIT_OK;
}

// Reports on the sending only. No bytes are compared, so EXIT_DIFFERS here means that the sequence
// did not go out as it must.
int ToolRun::Protection(ChipCycles &cycles) {
    const bool unlock = o_.command == ToolCommand::Unlock;
    const uint32_t windowUs = o_.part->byteLoadWindowUs;
    const SequenceReport sent = unlock ? UnlockChip(cycles, clock_, o_.delayMs, windowUs)
                                       : LockChip(cycles, clock_, o_.delayMs, windowUs);
    // Asked before Sent(), so that a failed port is reported as such and not as a sequence cut by
    // bad timing.
    if (PortFailed())
        return EXIT_PORT;
    if (!sent.Sent()) {
        // Not a port failure: the board answered, the chip may not have taken
        // the command, and a try at a quieter moment may do.
        io_.err << Say(unlock ? Msg::UnlockCut : Msg::LockCut, windowUs, sent.stalls) << '\n';
        return EXIT_DIFFERS;
    }
    // Empty after a clean first try; one stall has its own wording, and 3 stalls put the number 3
    // into the general one.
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
    // Indexed by the value of BoardTestStage: the order must follow that enum, and a new stage
    // needs a label here.
    static const Msg LABELS[] = {Msg::LabelDataLines, Msg::LabelAddressLines, Msg::LabelCells};
    auto hook = [this](BoardTestStage stage, uint32_t done, uint32_t total) {
        return Tick(Say(LABELS[static_cast<int>(stage)]), done, total, ProgressUnit::Steps);
    };
    if (!o_.quiet)
        io_.err << Say(Msg::BoardTestWritesAll) << '\n';
    const BoardTestReport report = TestBoard(cycles, clock_, hook);
    bar_.Finish();
    // Tick returns false for a failed port as well as for a signal, so the port is ruled out
    // first; a test found interrupted after this was stopped by the signal.
    if (PortFailed())
        return EXIT_PORT;
    if (report.interrupted)
        return Stopped(Say(Msg::BoardTestStopped, Say(LABELS[static_cast<int>(report.stoppedIn)])));
    const bool passed = PrintBoardTest(io_.err, report, o_.quiet);
    return passed ? EXIT_OK : EXIT_DIFFERS;
}
