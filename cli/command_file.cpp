#include "cli/command_file.h"

#include "base/hex_digits.h"
#include "cli/messages.h"
#include "core/image_mapping.h"
#include "image/intel_hex.h"
#include "image/record_reader.h"
#include "image/srecord.h"
#include "platform/rename_over.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// The tool's names are UTF-8; on Windows the path opens them with the wide
// calls, so any name works, not only those of the ANSI code page.
std::filesystem::path FilePath(const std::string &name) {
    return std::filesystem::u8path(name);
}

void RemoveFile(const std::string &name) {
    std::error_code ignored;
    std::filesystem::remove(FilePath(name), ignored);
}

std::string Reason() {
    return errno ? std::strerror(errno) : Say(Msg::IoError);
}

bool WriteAll(std::ostream &out, const char *bytes, size_t count) {
    out.write(bytes, static_cast<std::streamsize>(count));
    out.flush();
    return static_cast<bool>(out);
}

Result<LoadedImage> LoadRaw(const ToolOptions &options, std::ifstream &in) {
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

Result<LoadedImage> LoadRecords(const ToolOptions &options, std::ifstream &in) {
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
        return Fail{path + ":" + std::to_string(read.Error().line) + ": " + read.Error().message};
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

// The file made anew from text: written beside it, then renamed over it.
Status Replace(const std::string &path, const std::string &text) {
    const std::string temporary = path + ".x2816-part";
    {
        std::ofstream out(FilePath(temporary), std::ios::binary | std::ios::trunc);
        if (!out)
            return Fail{Say(Msg::CannotCreate, temporary, Reason())};
        if (!WriteAll(out, text.data(), text.size())) {
            const std::string why = Say(Msg::CannotWriteFile, temporary, Reason());
            out.close();
            RemoveFile(temporary);
            return Fail{why};
        }
    }
    if (const Status renamed = RenameOver(temporary, path); !renamed) {
        RemoveFile(temporary);
        return Fail{Say(Msg::CannotRename, temporary, path, renamed.Error())};
    }
    return {};
}

} // namespace

Result<LoadedImage> LoadCommandFile(const ToolOptions &options) {
    errno = 0;
    std::ifstream in(FilePath(options.file), std::ios::binary);
    if (!in)
        return Fail{Say(Msg::CannotOpen, options.file, Reason())};
    return options.format == ImageFormat::Raw ? LoadRaw(options, in) : LoadRecords(options, in);
}

Status SaveCommandFile(const ToolOptions &options, const std::vector<uint8_t> &block) {
    const std::string &path = options.file;
    errno = 0;
    if (options.format != ImageFormat::Raw) {
        const SparseImage sparse = BlockToImage(block, options.fileOffset);
        const std::string text = options.format == ImageFormat::IntelHex
                                     ? WriteIntelHex(sparse, RECORD_EOL)
                                     : WriteSRecord(sparse, "x2816", RECORD_EOL);
        return Replace(path, text);
    }
    if (!options.fileOffsetGiven)
        return Replace(path, std::string(block.begin(), block.end()));

    std::fstream file(FilePath(path), std::ios::binary | std::ios::in | std::ios::out);
    if (!file) // a missing file starts empty
        file.open(FilePath(path), std::ios::binary | std::ios::out);
    if (!file)
        return Fail{Say(Msg::CannotOpenForWriting, path, Reason())};
    file.seekp(options.fileOffset);
    if (!WriteAll(file, reinterpret_cast<const char *>(block.data()), block.size()))
        return Fail{Say(Msg::CannotWriteFile, path, Reason())};
    return {};
}
