#include "cli/command_file.h"

#include "base/hex_digits.h"
#include "cli/messages.h"
#include "core/image_mapping.h"
#include "image/intel_hex.h"
#include "image/record_reader.h"
#include "image/srecord.h"
#include "platform/output_file.h"
#include "platform/tool_console.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// The tool's names are UTF-8; on Windows the path opens them with the wide
// calls, so any name works, not only those of the ANSI code page.
std::filesystem::path FilePath(const std::string &name) {
    return std::filesystem::u8path(name);
}

std::string Reason() {
    return SystemErrorText(errno);
}

Result<LoadedImage> LoadRaw(const ToolOptions &options, std::istream &in) {
    const std::string &path = options.file;
    in.seekg(0, std::ios::end);
    const auto size = static_cast<uint64_t>(in.tellg());
    const uint64_t needed = static_cast<uint64_t>(options.fileOffset) + options.length;
    if (size < needed) {
        return Fail{Say(Msg::FileTooShort, path, size, options.length,
                        HexNumber(options.fileOffset), needed)};
    }
    LoadedImage image{BlockImage::Filled(options.chipOffset, options.length, 0), 0, {}};
    in.seekg(options.fileOffset);
    in.read(reinterpret_cast<char *>(image.block.bytes.data()), options.length);
    if (in.gcount() != static_cast<std::streamsize>(options.length)) {
        return Fail{Say(Msg::CannotReadFile, path, Reason())};
    }
    return image;
}

// A bad record, named as compilers name a line: FILE:LINE: what is wrong.
std::string RecordError(const std::string &path, const ImageError &error) {
    return path + ":" + std::to_string(error.line) + ": " + error.message;
}

// The file in pieces; read again from the start when the reader asks.
class StreamSource final : public TextSource {
  public:
    explicit StreamSource(std::istream &in) : in_(in) {}
    size_t Read(char *buffer, size_t size) override {
        in_.read(buffer, static_cast<std::streamsize>(size));
        return static_cast<size_t>(in_.gcount());
    }
    bool Rewind() override {
        in_.clear();
        return static_cast<bool>(in_.seekg(0));
    }

  private:
    std::istream &in_;
};

Result<LoadedImage> LoadRecords(const ToolOptions &options, std::istream &in) {
    const std::string &path = options.file;
    LoadedImage image{BlockImage::Filled(options.chipOffset, options.length, 0), 0, {}};
    image.block.defined.assign(options.length, false);
    StreamSource source(in);
    BlockSink sink(options.fileOffset, image.block);
    ReadSummary summary;
    const bool hex = options.format == ImageFormat::IntelHex;
    const Result<void, ImageError> read =
        ReadRecords(hex ? RecordFormat::IntelHex : RecordFormat::SRecord, source, sink, summary);
    if (in.bad()) {
        return Fail{Say(Msg::CannotReadFile, path, Reason())};
    }
    if (!read)
        return Fail{RecordError(path, read.Error())};
    const uint32_t inBlock = image.block.DefinedCount();
    image.outside = summary.defined - inBlock;
    if (inBlock == 0) {
        const std::string where =
            summary.defined == 0
                ? Say(Msg::ImageEmpty)
                : Say(Msg::ImageDataAt, HexNumber(summary.lowest), HexNumber(summary.highest));
        return Fail{Say(Msg::NoByteInBlock, path, HexNumber(options.fileOffset),
                        HexNumber(options.fileOffset + options.length - 1), where)};
    }
    if (!summary.endRecord)
        image.warning = Say(Msg::NoEndRecord, path, hex ? ":00000001FF" : Say(Msg::SRecordEnds));
    return image;
}

Result<LoadedImage> Load(const ToolOptions &options, std::istream &in) {
    return options.format == ImageFormat::Raw ? LoadRaw(options, in) : LoadRecords(options, in);
}

Result<std::string> ReadWhole(const std::string &path) {
    errno = 0;
    std::ifstream in(FilePath(path), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    if (!in.good() && !in.eof())
        return Fail{Say(Msg::CannotReadFile, path, Reason())};
    return text;
}

std::string Records(const ToolOptions &options, const SparseImage &image) {
    return options.format == ImageFormat::IntelHex ? WriteIntelHex(image, RECORD_EOL)
                                                   : WriteSRecord(image, "x2816", RECORD_EOL);
}

} // namespace

Result<LoadedImage> LoadCommandFile(const ToolOptions &options, std::istream &standardInput) {
    if (options.file == STDIO_FILE) {
        // Read whole, so that it can be read again, as a file can; named in messages.
        std::stringstream all;
        all << standardInput.rdbuf();
        ToolOptions named = options;
        named.file = "stdin";
        return Load(named, all);
    }
    if (IsFolder(options.file))
        return Fail{Say(Msg::IsADirectory, options.file)};
    errno = 0;
    std::ifstream in(FilePath(options.file), std::ios::binary);
    if (!in)
        return Fail{Say(Msg::CannotOpen, options.file, Reason())};
    return Load(options, in);
}

Result<ReadTarget> PrepareReadTarget(const ToolOptions &options) {
    ReadTarget target;
    if (options.file == STDIO_FILE)
        return target;
    if (const Status writable = CheckOutputTarget(options.file); !writable)
        return Fail{writable.Error()};
    if (options.format == ImageFormat::Raw || !options.fileOffsetGiven)
        return target;
    if (!std::ifstream(FilePath(options.file), std::ios::binary))
        return target; // made anew
    const Result<std::string> text = ReadWhole(options.file);
    if (!text)
        return Fail{text.Error()};
    SparseImage existing;
    const auto read = options.format == ImageFormat::IntelHex ? ReadIntelHex(*text, existing)
                                                              : ReadSRecord(*text, existing);
    if (!read)
        return Fail{RecordError(options.file, read.Error()) +
                    Say(Msg::FileLeftAsItWas, options.file)};
    target.existing = std::move(existing);
    return target;
}

Status SaveCommandFile(const ToolOptions &options, const ReadTarget &target,
                       const std::vector<uint8_t> &block, const ByteWriter &standardOutput) {
    std::string content;
    if (options.format == ImageFormat::Raw) {
        content.assign(block.begin(), block.end());
    } else {
        // The block's bytes first: where the old file had others, the block's win.
        SparseImage sparse = BlockToImage(block, options.fileOffset);
        if (target.existing)
            for (const auto &[address, byte] : *target.existing)
                sparse.Set(address, byte);
        content = Records(options, sparse);
    }
    if (options.file == STDIO_FILE)
        return standardOutput(content);
    if (options.format == ImageFormat::Raw && options.fileOffsetGiven)
        return WriteIntoFile(options.file, options.fileOffset, content);
    return ReplaceFileContent(options.file, content);
}
