/*
 * Loads the chip block from a raw binary file and stores a block back into one. LoadImage refuses
 * a file shorter than offset plus length before it reads any data; SaveImage either writes at the
 * offset in the file itself or fills a temporary file and renames it over the target. Both clear
 * errno on entry for Reason, put a complete message into error when they fail and leave error
 * untouched when they succeed.
 */
#include "cli/image_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

std::string Reason() {
    return errno ? std::strerror(errno) : "input/output error";
}

// The flush pushes buffered bytes out before the stream's state is judged; a full disk could
// otherwise show only when the stream closes, after success was reported.
bool WriteAll(std::ostream &out, const std::vector<uint8_t> &bytes) {
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.flush();
    return static_cast<bool>(out);
}

} // namespace

std::optional<LoadedImage> LoadImage(const Options &options, std::string &error) {
    const std::string &path = options.file;
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path + ": " + Reason();
        return std::nullopt;
    }
    in.seekg(0, std::ios::end);
    const auto size = static_cast<uint64_t>(in.tellg());
    const uint64_t needed = static_cast<uint64_t>(options.fileOffset) + options.length;
    if (size < needed) {
        error = path + " is " + std::to_string(size) + " bytes; the block needs " +
                std::to_string(options.length) + " bytes from offset " + Hex(options.fileOffset) +
                ", a file of at least " + std::to_string(needed) + " bytes (or give --length)";
        return std::nullopt;
    }
    LoadedImage image{BlockImage::Filled(options.chipOffset, options.length, 0), 0};
    in.seekg(options.fileOffset);
    in.read(reinterpret_cast<char *>(image.block.bytes.data()), options.length);
    if (in.gcount() != static_cast<std::streamsize>(options.length)) {
        error = "cannot read " + path + ": " + Reason();
        return std::nullopt;
    }
    return image;
}

bool SaveImage(const Options &options, const std::vector<uint8_t> &block, std::string &error) {
    const std::string &path = options.file;
    errno = 0;
    if (options.fileOffsetGiven) {
        // Opening with in and out together keeps the old content, so the bytes around the block
        // survive, but it does not create a missing file; hence the second attempt with out alone.
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        if (!file) // a missing file starts empty
            file.open(path, std::ios::binary | std::ios::out);
        if (!file) {
            error = "cannot open " + path + " for writing: " + Reason();
            return false;
        }
        file.seekp(options.fileOffset);
        if (!WriteAll(file, block)) {
            error = "cannot write " + path + ": " + Reason();
            return false;
        }
        return true;
    }

    const std::string temporary = path + ".x2816-part";
    {
        // The enclosing braces close this stream before the rename, because Windows does not
        // rename a file that is still open this way.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = "cannot create " + temporary + ": " + Reason();
            return false;
        }
        if (!WriteAll(out, block)) {
            error = "cannot write " + temporary + ": " + Reason();
            out.close();
            std::remove(temporary.c_str());
            return false;
        }
    }
    std::error_code failed;
    // An existing target is replaced. The error_code form does not throw on failure, so the
    // temporary file can be removed below.
    std::filesystem::rename(temporary, path, failed);
    if (failed) {
        error = "cannot rename " + temporary + " to " + path + ": " + failed.message();
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
