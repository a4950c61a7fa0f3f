#include "cli/command_file.h"

#include "base/hex_digits.h"
#include "core/image_mapping.h"
#include "image/image_format.h"
#include "image/record_reader.h"
#include "image/record_writer.h"
#include "platform/output_file.h"
#include "platform/tool_console.h"
#include "text/messages.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ios>
#include <new>

namespace {

// The program the record files it writes name, where the format has a header.
constexpr char RECORD_HEADER[] = "x2816";

// The tool's names are UTF-8; on Windows the path opens them with the wide
// calls, so any name works, not only those of the ANSI code page.
std::filesystem::path FilePath(const std::string &name) {
    return std::filesystem::u8path(name);
}

std::string Reason() {
    return SystemErrorText(errno);
}

bool Stopped(const std::atomic<int> *stop) {
    return stop && stop->load(std::memory_order_relaxed);
}

// The file in pieces, straight from its buffer: a failure to read or to
// allocate comes out as the exception, never as an early end.
class StreamSource final : public TextSource {
  public:
    explicit StreamSource(std::istream &in) : in_(*in.rdbuf()) {}
    size_t Read(char *buffer, size_t size) override {
        return static_cast<size_t>(in_.sgetn(buffer, static_cast<std::streamsize>(size)));
    }
    bool Rewind() override { return in_.pubseekpos(0, std::ios::in) == std::streampos(0); }

  private:
    std::streambuf &in_;
};

std::string TooShort(const std::string &path, bool standard, uint64_t size,
                     const ToolOptions &options) {
    if (standard && size == 0)
        return Say(Msg::StdinHadNone, options.length, HexNumber(options.fileOffset));
    const uint64_t needed = static_cast<uint64_t>(options.fileOffset) + options.length;
    return Say(Msg::FileTooShort, path, size, options.length, HexNumber(options.fileOffset),
               needed);
}

// A raw file: length bytes from the file offset. A file that cannot seek (stdin,
// a pipe, <(...)) is read to its end, keeping only the block's bytes.
Result<LoadedImage> LoadRaw(const ToolOptions &options, const std::string &path, std::istream &in,
                            bool standard, const std::atomic<int> *stop) {
    const uint64_t needed = static_cast<uint64_t>(options.fileOffset) + options.length;
    LoadedImage image{BlockImage::Filled(options.chipOffset, options.length, 0), 0, {}};
    std::streambuf &file = *in.rdbuf();
    const std::streamoff end =
        standard ? -1 : std::streamoff(file.pubseekoff(0, std::ios::end, std::ios::in));
    if (end >= 0) {
        if (static_cast<uint64_t>(end) < needed)
            return Fail{TooShort(path, standard, static_cast<uint64_t>(end), options)};
        errno = 0;
        if (file.pubseekpos(options.fileOffset, std::ios::in) !=
                std::streampos(options.fileOffset) ||
            file.sgetn(reinterpret_cast<char *>(image.block.bytes.data()), options.length) !=
                static_cast<std::streamsize>(options.length))
            return Fail{Say(Msg::CannotReadFile, path, Reason())};
        return image;
    }
    std::vector<char> piece(64 * 1024);
    uint64_t at = 0;
    while (!(image.stopped = Stopped(stop))) {
        const auto got = static_cast<uint64_t>(file.sgetn(piece.data(), piece.size()));
        if (got == 0)
            break;
        // The part of [at, at + got) that falls in the block.
        const uint64_t from = std::max<uint64_t>(at, options.fileOffset);
        const uint64_t to = std::min(at + got, needed);
        if (from < to)
            std::memcpy(&image.block.bytes[from - options.fileOffset], &piece[from - at],
                        to - from);
        at += got;
    }
    if (!image.stopped && at < needed)
        return Fail{TooShort(path, standard, at, options)};
    return image;
}

// A bad record, named as compilers name a line: FILE:LINE: what is wrong.
std::string RecordError(const std::string &path, const ImageError &error) {
    return path + ":" + std::to_string(error.line) + ": " + error.message;
}

Result<LoadedImage> LoadRecords(const ToolOptions &options, const std::string &path,
                                std::istream &in, const std::atomic<int> *stop) {
    LoadedImage image{BlockImage::Filled(options.chipOffset, options.length, 0), 0, {}};
    image.block.defined.assign(options.length, false);
    StreamSource source(in);
    BlockSink sink(options.fileOffset, image.block);
    ReadSummary summary;
    const Result<void, ImageError> read = ReadRecords(options.format, source, sink, summary, stop);
    if (!read)
        return Fail{RecordError(path, read.Error())};
    if ((image.stopped = summary.stopped))
        return image;
    const uint32_t inBlock = image.block.DefinedCount();
    image.outside = std::max<uint64_t>(summary.defined, inBlock) - inBlock;
    image.outsideAtLeast = !summary.definedExact;
    if (inBlock == 0) {
        const std::string where =
            summary.defined == 0
                ? Say(Msg::ImageEmpty)
                : Say(Msg::ImageDataAt, HexNumber(summary.lowest), HexNumber(summary.highest));
        return Fail{Say(Msg::NoByteInBlock, path, HexNumber(options.fileOffset),
                        HexNumber(options.fileOffset + options.length - 1), where)};
    }
    if (!summary.endRecord) {
        image.warning = Say(Msg::NoEndRecord, path, CodecOf(options.format).endRecord());
        image.endMissing = true;
    }
    return image;
}

// What reading a file may throw instead of answering: a failed read (the file
// buffer's own exception) or a failed allocation, each said as it is.
template <class Read> auto Guarded(const std::string &path, Read &&read) -> decltype(read()) {
    try {
        return read();
    } catch (const std::bad_alloc &) {
        return Fail{Say(Msg::OutOfMemory, path)};
    } catch (const std::ios_base::failure &) {
        return Fail{Say(Msg::CannotReadFile, path, Reason())};
    }
}

// The old file's records with the block's bytes in their place (the block's
// win), in address order, to out; the file is read as a stream, twice or
// more (ReadInOrder), never held.
Status MergeRecords(const ToolOptions &options, const ReadTarget &target,
                    const std::vector<uint8_t> &block, const TextOut &out) {
    std::ifstream in(FilePath(options.file), std::ios::binary);
    if (!in)
        return Fail{Say(Msg::CannotOpen, options.file, Reason())};
    const uint64_t blockFirst = options.fileOffset, blockEnd = blockFirst + block.size();
    const uint32_t highest = std::max(target.highest, static_cast<uint32_t>(blockEnd - 1));
    const auto writer = CodecOf(options.format).makeWriter(RECORD_HEADER, RECORD_EOL, highest, out);
    bool blockDone = false;
    const auto putBlock = [&] {
        if (!blockDone)
            writer->Add(options.fileOffset, block.data(), block.size());
        blockDone = true;
    };
    StreamSource source(in);
    ReadSummary summary;
    const Result<void, ImageError> read = ReadInOrder(
        options.format, source, summary, [&](uint32_t address, const uint8_t *bytes, size_t n) {
            const uint64_t end = uint64_t{address} + n;
            if (address < blockFirst)
                writer->Add(address, bytes,
                            static_cast<size_t>(std::min(end, blockFirst) - address));
            if (end > blockEnd) {
                putBlock();
                const uint64_t from = std::max<uint64_t>(address, blockEnd);
                writer->Add(static_cast<uint32_t>(from), bytes + (from - address),
                            static_cast<size_t>(end - from));
            }
        });
    if (!read)
        return Fail{RecordError(options.file, read.Error()) +
                    Say(Msg::FileLeftAsItWas, options.file)};
    putBlock();
    writer->Finish();
    return {};
}

} // namespace

Result<LoadedImage> LoadCommandFile(const ToolOptions &options, std::istream &standardInput,
                                    const std::atomic<int> *stop) {
    const bool standard = options.file == STDIO_FILE;
    const std::string path = standard ? "stdin" : options.file; // as messages name it
    if (!standard && IsFolder(options.file))
        return Fail{Say(Msg::IsADirectory, options.file)};
    errno = 0;
    std::ifstream file;
    if (!standard) {
        file.open(FilePath(options.file), std::ios::binary);
        if (!file)
            return Fail{Say(Msg::CannotOpen, options.file, Reason())};
    }
    std::istream &in = standard ? standardInput : file;
    return Guarded(path, [&]() -> Result<LoadedImage> {
        if (options.format == ImageFormat::Raw)
            return LoadRaw(options, path, in, standard, stop);
        return LoadRecords(options, path, in, stop);
    });
}

Result<ReadTarget> PrepareReadTarget(const ToolOptions &options, const std::atomic<int> *stop) {
    ReadTarget target;
    if (options.file == STDIO_FILE)
        return target;
    if (const Status writable = CheckOutputTarget(options.file); !writable)
        return Fail{writable.Error()};
    if (options.format == ImageFormat::Raw || !options.fileOffsetGiven)
        return target;
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(FilePath(options.file), ignored))
        return target; // made anew, or a device or pipe written in place
    errno = 0;
    std::ifstream in(FilePath(options.file), std::ios::binary);
    if (!in)
        return Fail{Say(Msg::CannotOpen, options.file, Reason())};
    return Guarded(options.file, [&]() -> Result<ReadTarget> {
        // Read through once now, so that a bad file is refused before the port
        // opens; its records are merged when the block is there.
        StreamSource source(in);
        ReadSummary summary;
        const Result<void, ImageError> read =
            ReadInOrder(options.format, source, summary, nullptr, size_t{4} << 20, stop);
        if (!read)
            return Fail{RecordError(options.file, read.Error()) +
                        Say(Msg::FileLeftAsItWas, options.file)};
        target.merge = true;
        target.stopped = summary.stopped;
        target.highest = summary.defined ? summary.highest : 0;
        return target;
    });
}

Status SaveCommandFile(const ToolOptions &options, const ReadTarget &target,
                       const std::vector<uint8_t> &block, const ByteWriter &standardOutput) {
    const Result<std::string> content = Guarded(options.file, [&]() -> Result<std::string> {
        std::string text;
        if (options.format == ImageFormat::Raw) {
            text.assign(block.begin(), block.end());
        } else if (target.merge) {
            // Measured first, so that the text is held once, in one piece.
            uint64_t size = 0;
            if (const Status counted = MergeRecords(options, target, block,
                                                    [&](std::string_view t) { size += t.size(); });
                !counted)
                return Fail{counted.Error()};
            text.reserve(size);
            if (const Status merged =
                    MergeRecords(options, target, block, [&](std::string_view t) { text += t; });
                !merged)
                return Fail{merged.Error()};
        } else {
            const SparseImage sparse = BlockToImage(block, options.fileOffset);
            text = WriteRecords(options.format, sparse, RECORD_HEADER, RECORD_EOL);
        }
        return text;
    });
    if (!content)
        return Fail{content.Error()};
    if (options.file == STDIO_FILE)
        return standardOutput(*content);
    if (options.format == ImageFormat::Raw && options.fileOffsetGiven)
        return WriteIntoFile(options.file, options.fileOffset, *content);
    return ReplaceFileContent(options.file, *content);
}

Status CheckRawIsNoRecords(const ToolOptions &o) {
    std::error_code none;
    if (o.format != ImageFormat::Raw || o.formatGiven || o.file.empty() || o.file == STDIO_FILE ||
        o.command == ToolCommand::Read || !std::filesystem::is_regular_file(FilePath(o.file), none))
        return {};
    constexpr size_t LOOKED_AT = 4096;
    std::string start(LOOKED_AT, '\0');
    std::ifstream in(FilePath(o.file), std::ios::binary);
    in.read(start.data(), static_cast<std::streamsize>(start.size()));
    start.resize(static_cast<size_t>(in.gcount()));
    const std::optional<ImageFormat> records = RecordFormatOfText(start);
    if (!records)
        return {};
    return Fail{CodecOf(*records).heldAsRaw(o.file)};
}
