#include "cli/command_file.h"

#include "base/hex_digits.h"
#include "cli/messages.h"
#include "image/intel_hex.h"
#include "image/record_reader.h"
#include "image/srecord.h"
#include "platform/rename_over.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

std::string Reason() {
    return errno ? std::strerror(errno) : Say(Msg::IoError);
}

bool WriteAll(std::ostream &out, const char *bytes, size_t count) {
    out.write(bytes, static_cast<std::streamsize>(count));
    out.flush();
    return static_cast<bool>(out);
}

std::optional<LoadedImage> LoadRaw(const ToolOptions &options, std::ifstream &in,
                                   std::string &error) {
    const std::string &path = options.file;
    in.seekg(0, std::ios::end);
    const auto size = static_cast<uint64_t>(in.tellg());
    const uint64_t needed = static_cast<uint64_t>(options.fileOffset) + options.length;
    if (size < needed) {
        error = Say(Msg::FileTooShort, path, size, options.length, HexNumber(options.fileOffset),
                    needed);
        return std::nullopt;
    }
    LoadedImage image{BlockImage::Filled(options.chipOffset, options.length, 0), 0, {}};
    in.seekg(options.fileOffset);
    in.read(reinterpret_cast<char *>(image.block.bytes.data()), options.length);
    if (in.gcount() != static_cast<std::streamsize>(options.length)) {
        error = Say(Msg::CannotReadFile, path, Reason());
        return std::nullopt;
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

// Keeps only the bytes that land in the block: a file of any size costs the
// block and the reader's few buffers.
class BlockSink final : public DataSink {
  public:
    BlockSink(uint32_t fileOffset, BlockImage &block) : fileOffset_(fileOffset), block_(block) {}
    void Data(uint32_t address, const uint8_t *bytes, size_t count) override {
        const uint64_t first = std::max<uint64_t>(address, fileOffset_);
        const uint64_t end =
            std::min<uint64_t>(uint64_t{address} + count, uint64_t{fileOffset_} + block_.Length());
        for (uint64_t at = first; at < end; ++at) {
            const size_t index = static_cast<size_t>(at - fileOffset_);
            block_.bytes[index] = bytes[at - address];
            block_.defined[index] = true;
        }
    }

  private:
    uint32_t fileOffset_;
    BlockImage &block_;
};

std::optional<LoadedImage> LoadRecords(const ToolOptions &options, std::ifstream &in,
                                       std::string &error) {
    const std::string &path = options.file;
    LoadedImage image{BlockImage::Filled(options.chipOffset, options.length, 0), 0, {}};
    image.block.defined.assign(options.length, false);
    StreamSource source(in);
    BlockSink sink(options.fileOffset, image.block);
    ReadSummary summary;
    const bool hex = options.format == ImageFormat::IntelHex;
    const auto fault =
        ReadRecords(hex ? RecordFormat::IntelHex : RecordFormat::SRecord, source, sink, summary);
    if (in.bad()) {
        error = Say(Msg::CannotReadFile, path, Reason());
        return std::nullopt;
    }
    if (fault) {
        error = path + ":" + std::to_string(fault->line) + ": " + fault->message;
        return std::nullopt;
    }
    const uint32_t inBlock = image.block.DefinedCount();
    image.outside = summary.defined - inBlock;
    if (inBlock == 0) {
        const std::string where =
            summary.defined == 0
                ? Say(Msg::ImageEmpty)
                : Say(Msg::ImageDataAt, HexNumber(summary.lowest), HexNumber(summary.highest));
        error = Say(Msg::NoByteInBlock, path, HexNumber(options.fileOffset),
                    HexNumber(options.fileOffset + options.length - 1), where);
        return std::nullopt;
    }
    if (!summary.endRecord)
        image.warning = Say(Msg::NoEndRecord, path, hex ? ":00000001FF" : Say(Msg::SRecordEnds));
    return image;
}

// The file made anew from text: written beside it, then renamed over it.
bool Replace(const std::string &path, const std::string &text, std::string &error) {
    const std::string temporary = path + ".x2816-part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = Say(Msg::CannotCreate, temporary, Reason());
            return false;
        }
        if (!WriteAll(out, text.data(), text.size())) {
            error = Say(Msg::CannotWriteFile, temporary, Reason());
            out.close();
            std::remove(temporary.c_str());
            return false;
        }
    }
    std::string reason;
    if (!RenameOver(temporary, path, reason)) {
        error = Say(Msg::CannotRename, temporary, path, reason);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

std::optional<LoadedImage> LoadImage(const ToolOptions &options, std::string &error) {
    errno = 0;
    std::ifstream in(options.file, std::ios::binary);
    if (!in) {
        error = Say(Msg::CannotOpen, options.file, Reason());
        return std::nullopt;
    }
    return options.format == ImageFormat::Raw ? LoadRaw(options, in, error)
                                              : LoadRecords(options, in, error);
}

bool SaveImage(const ToolOptions &options, const std::vector<uint8_t> &block, std::string &error) {
    const std::string &path = options.file;
    errno = 0;
    if (options.format != ImageFormat::Raw) {
        SparseImage sparse;
        for (size_t i = 0; i < block.size(); ++i)
            sparse.Set(options.fileOffset + static_cast<uint32_t>(i), block[i]);
        const std::string text = options.format == ImageFormat::IntelHex
                                     ? WriteIntelHex(sparse, RECORD_EOL)
                                     : WriteSRecord(sparse, "x2816", RECORD_EOL);
        return Replace(path, text, error);
    }
    if (!options.fileOffsetGiven)
        return Replace(path, std::string(block.begin(), block.end()), error);

    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    if (!file) // a missing file starts empty
        file.open(path, std::ios::binary | std::ios::out);
    if (!file) {
        error = Say(Msg::CannotOpenForWriting, path, Reason());
        return false;
    }
    file.seekp(options.fileOffset);
    if (!WriteAll(file, reinterpret_cast<const char *>(block.data()), block.size())) {
        error = Say(Msg::CannotWriteFile, path, Reason());
        return false;
    }
    return true;
}
