/*
 * Checks that a block fits the chip, and reads, programs and compares blocks through ChipCycles.
 * ProgramImage chains the passes: an optional read before, the programming of the chosen bytes,
 * then a read back that settles the outcome. A pass that comes up short ends the chain, and the
 * report keeps the phase and count it got to.
 */
#include "transfer.h"

// The length is tested first, so CHIP_SIZE - length can't go below zero: a length of 16 allows
// offsets up to CHIP_SIZE - 16.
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

// The gaps close up, so an index here is no block offset: three bytes with the middle one
// undefined give two.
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

// chip points at the block's first byte, not at chip address 0, and needs Length() bytes. A
// difference carries the chip address: index 5 at chipOffset 0x100 is told as 0x105.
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

// A cycle's byte hook over the progress hook that counts only the bytes whose
// port accesses all succeeded. The hook asks the port after every byte (or
// page), so a failure stops it right after the one it came in: that one is
// not done, and the count is the one told before it.
class CountedHook {
  public:
    // progress and total are held by reference, so both must outlive this object. Without a
    // progress hook hook_ stays empty, stopped_ stays false and Whole returns the cycle's count
    // unchanged.
    CountedHook(const ProgressHook &progress, TransferPhase phase, const uint32_t &total) {
        if (progress)
            hook_ = [&progress, phase, &total, this](uint32_t done) {
                stopped_ = !progress(phase, done, total);
                if (!stopped_)
                    before_ = done;
                return !stopped_;
            };
    }
    CountedHook(const CountedHook &) = delete; // the hook holds this
    CountedHook &operator=(const CountedHook &) = delete;
    const ByteHook &Hook() const { return hook_; }
    // If progress took 5 and refused 6, a failed port gives 5; a stop by the user keeps the
    // cycle's own count.
    uint32_t Whole(const ChipCycles &cycles, uint32_t done) const {
        return stopped_ && cycles.PortFailed() ? before_ : done;
    }

  private:
    ByteHook hook_;
    bool stopped_ = false;
    uint32_t before_ = 0;
};

} // namespace

BlockRead ReadBlock(ChipCycles &cycles, uint32_t chipOffset, uint32_t length, TransferPhase phase,
                    const ProgressHook &progress) {
    BlockRead read;
    read.end.phase = phase;
    read.bytes.resize(length);
    CountedHook counted(progress, phase, length);
    const uint32_t done = cycles.ReadChip(read.bytes.data(), chipOffset, length, counted.Hook());
    const uint32_t got = counted.Whole(cycles, done);
    // The count alone decides: a read that reaches length is whole, even if the hook refused at
    // the last byte.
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
    // skipSame compares against these bytes, so it forces the read even when readFirst is off.
    if (options.skipSame || options.readFirst) {
        BlockRead read =
            ReadBlock(cycles, image.chipOffset, length, TransferPhase::ReadBefore, progress);
        report.end = read.end;
        if (read.interrupted) {
            report.outcome = TransferOutcome::Interrupted;
            return report;
        }
        // Filled only by a whole read; after an interrupted one before stays empty.
        before = std::move(read.bytes);
    }

    std::vector<ProgramStep> steps;
    for (uint32_t i = 0; i < length; ++i) {
        if (!image.defined[i])
            continue;
        // skipSame is tested first because before may be empty without it.
        if (options.skipSame && before[i] == image.bytes[i]) {
            ++report.alreadyRight;
            continue;
        }
        steps.push_back({static_cast<uint16_t>(image.chipOffset + i), image.bytes[i]});
    }
    // Set before the cycles run, as the hook reads it by reference at each call.
    report.toProgram = static_cast<uint32_t>(steps.size());

    CountedHook counted(progress, TransferPhase::Program, report.toProgram);
    const ByteHook &hook = counted.Hook();
    const ProgramPacing pacing{options.delayMs, options.poll, options.windowUs, options.pageSize};
    const uint32_t programmed =
        options.pageSize > 0
            ? cycles.ProgramPages(steps.data(), steps.size(), pacing, &report.polled, &report.pages,
                                  hook)
            : cycles.ProgramSteps(steps.data(), steps.size(), pacing, &report.polled, hook);
    report.programmed = counted.Whole(cycles, programmed);
    report.end = {TransferPhase::Program, report.programmed};
    // Steps are done in order, so a count of 3 means steps[2] was the last; at 0 there is no such
    // step.
    if (report.programmed > 0)
        report.lastProgrammed = steps[report.programmed - 1].address;
    // With nothing to program, 0 < 0 is false and the block is still read back and compared.
    if (report.programmed < report.toProgram) {
        report.outcome = TransferOutcome::Interrupted;
        return report;
    }

    // The whole block is read, undefined bytes too; CompareImage passes over those.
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
