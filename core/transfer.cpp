#include "transfer.h"

BlockCheck CheckBlock(uint32_t chipOffset, uint32_t length) {
    if (length == 0)
        return BlockCheck::EmptyBlock;
    // Written so that no sum can wrap.
    if (length > CHIP_SIZE || chipOffset > CHIP_SIZE - length)
        return BlockCheck::PastChipEnd;
    return BlockCheck::Ok;
}

TransferOutcome WriteAndVerify(ChipCycles &cycles, const uint8_t *buffer, uint32_t chipOffset,
                               uint32_t length, uint32_t delayMs) {
    cycles.WriteChip(buffer, chipOffset, length, delayMs);
    return CompareBlock(cycles, buffer, chipOffset, length);
}

TransferOutcome CompareBlock(ChipCycles &cycles, const uint8_t *buffer, uint32_t chipOffset,
                             uint32_t length) {
    return cycles.VerifyChip(buffer, chipOffset, length) ? TransferOutcome::Match
                                                         : TransferOutcome::Differs;
}

uint32_t BlockImage::DefinedCount() const {
    uint32_t n = 0;
    for (bool d : defined)
        n += d ? 1 : 0;
    return n;
}

std::vector<uint8_t> BlockImage::DefinedBytes() const {
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < Length(); ++i)
        if (defined[i])
            out.push_back(bytes[i]);
    return out;
}

BlockImage BlockImage::Filled(uint32_t chipOffset, uint32_t length, uint8_t value) {
    BlockImage image;
    image.chipOffset = chipOffset;
    image.bytes.assign(length, value);
    image.defined.assign(length, true);
    return image;
}

Comparison CompareImage(const BlockImage &image, const uint8_t *chip) {
    Comparison c;
    for (uint32_t i = 0; i < image.Length(); ++i) {
        if (!image.defined[i])
            continue;
        ++c.compared;
        if (image.bytes[i] != chip[i])
            c.differences.push_back({image.chipOffset + i, image.bytes[i], chip[i]});
    }
    return c;
}

namespace {

// Bytes a cycle did before the hook stopped it, counting only those whose
// accesses all succeeded: the hook asks the port after every byte, so a
// failure stops it right after the byte it came in.
uint32_t WholeBytes(const ChipCycles &cycles, uint32_t done, bool stopped) {
    return stopped && done > 0 && cycles.PortFailed() ? done - 1 : done;
}

} // namespace

BlockRead ReadBlock(ChipCycles &cycles, uint32_t chipOffset, uint32_t length, TransferPhase phase,
                    const ProgressHook &progress) {
    BlockRead read;
    read.end.phase = phase;
    read.bytes.resize(length);
    ByteHook hook;
    bool stopped = false;
    if (progress)
        hook = [&](uint32_t done) {
            stopped = !progress(phase, done, length);
            return !stopped;
        };
    const uint32_t done = cycles.ReadChip(read.bytes.data(), chipOffset, length, hook);
    const uint32_t got = WholeBytes(cycles, done, stopped);
    if (got < length) {
        read.bytes.resize(got);
        read.interrupted = true;
    }
    read.end.done = got;
    return read;
}

WriteReport ProgramImage(ChipCycles &cycles, const BlockImage &image, const WriteOptions &options,
                         const ProgressHook &progress) {
    WriteReport report;
    const uint32_t length = image.Length();
    std::vector<uint8_t> &before = report.before;
    if (options.skipSame || options.readFirst) {
        BlockRead read =
            ReadBlock(cycles, image.chipOffset, length, TransferPhase::ReadBefore, progress);
        report.end = read.end;
        if (read.interrupted) {
            report.outcome = TransferOutcome::Interrupted;
            return report;
        }
        before = std::move(read.bytes);
    }

    std::vector<ProgramStep> steps;
    for (uint32_t i = 0; i < length; ++i) {
        if (!image.defined[i])
            continue;
        if (options.skipSame && before[i] == image.bytes[i]) {
            ++report.alreadyRight;
            continue;
        }
        steps.push_back({static_cast<uint16_t>(image.chipOffset + i), image.bytes[i]});
    }
    report.toProgram = static_cast<uint32_t>(steps.size());

    ByteHook hook;
    bool stopped = false;
    if (progress)
        hook = [&](uint32_t done) {
            stopped = !progress(TransferPhase::Program, done, report.toProgram);
            return !stopped;
        };
    const uint32_t programmed = cycles.ProgramSteps(
        steps.data(), steps.size(), {options.delayMs, options.poll}, &report.polled, hook);
    report.programmed = WholeBytes(cycles, programmed, stopped);
    report.end = {TransferPhase::Program, report.programmed};
    if (report.programmed > 0)
        report.lastProgrammed = steps[report.programmed - 1].address;
    if (report.programmed < report.toProgram) {
        report.outcome = TransferOutcome::Interrupted;
        return report;
    }

    BlockRead back = ReadBlock(cycles, image.chipOffset, length, TransferPhase::ReadBack, progress);
    report.end = back.end;
    if (back.interrupted) {
        report.outcome = TransferOutcome::Interrupted;
        return report;
    }
    report.readBack = CompareImage(image, back.bytes.data());
    report.outcome = report.readBack.Result();
    return report;
}
