#include "platform/tool_console.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <iostream>
#include <langinfo.h>
#include <libintl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

std::string Variable(const char *name) {
    const char *value = std::getenv(name);
    return value ? value : "";
}

// The character set the terminal takes, as the locale of LC_CTYPE says: its
// name where that has one, else the installed locale's. Empty for UTF-8 and
// the C locale, where the tool's UTF-8 goes out as it is.
std::string OutputCodeset() {
    static const std::string codeset = [] {
        const std::string all = Variable("LC_ALL"), ctype = Variable("LC_CTYPE");
        const std::string locale = !all.empty() ? all : !ctype.empty() ? ctype : Variable("LANG");
        if (const std::optional<std::string> named = LocaleCodeset(locale))
            return *named;
        // The process keeps the C locale: only asked here, then put back.
        const std::string before = std::setlocale(LC_CTYPE, nullptr);
        std::string installed;
        if (std::setlocale(LC_CTYPE, ""))
            installed = nl_langinfo(CODESET);
        std::setlocale(LC_CTYPE, before.c_str());
        return LocaleCodeset("." + installed).value_or(std::string());
    }();
    return codeset;
}

// UTF-8 text in the terminal's character set. A character the set lacks
// becomes its nearest (– gives -) or '?'; bytes that are no UTF-8 go as they
// are, as a file name given in the locale's own set is.
class Converter {
  public:
    // to: the character set; exact: fail on a character it lacks.
    Converter(const std::string &to, bool exact)
        : cd_(iconv_open((to + (exact ? "" : "//TRANSLIT")).c_str(), "UTF-8")) {}
    ~Converter() {
        if (Works())
            iconv_close(cd_);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool Works() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // False when exact and a character cannot be shown.
    bool Convert(const std::string &text, std::string &out) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char *in = const_cast<char *>(text.data());
        size_t left = text.size();
        char buffer[256];
        while (left > 0) {
            char *to = buffer;
            size_t room = sizeof buffer;
            const size_t r = iconv(cd_, &in, &left, &to, &room);
            out.append(buffer, static_cast<size_t>(to - buffer));
            if (r != static_cast<size_t>(-1) || errno == E2BIG)
                continue;
            if (errno != EILSEQ && errno != EINVAL)
                return false;
            // No UTF-8 here, or a character the set lacks even roughly.
            const unsigned char lead = static_cast<unsigned char>(*in);
            const bool utf8 = lead >= 0xC2 && lead <= 0xF4 && left > 1 &&
                              (static_cast<unsigned char>(in[1]) & 0xC0) == 0x80;
            if (utf8) {
                size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
                n = n < left ? n : left;
                out.push_back('?');
                in += n;
                left -= n;
            } else {
                out.push_back(static_cast<char>(lead));
                ++in;
                --left;
            }
        }
        return true;
    }

  private:
    iconv_t cd_;
};

// Whether the set holds the table's Russian letters.
bool ShowsCyrillic(const std::string &codeset) {
    Converter exact(codeset, true);
    std::string out;
    return exact.Works() && exact.Convert("ПЗУ записано и проверено", out) &&
           out.find('?') == std::string::npos;
}

// A stream's UTF-8 text, converted, to the stream buffer it had before.
class ConvertingBuffer : public Utf8TextBuffer {
  public:
    ConvertingBuffer(std::streambuf *to, const std::string &codeset)
        : to_(to), converter_(codeset, false) {}

  protected:
    bool Put(const std::string &text) override {
        std::string out;
        converter_.Convert(text, out);
        const auto size = static_cast<std::streamsize>(out.size());
        return to_->sputn(out.data(), size) == size && to_->pubsync() == 0;
    }

  private:
    std::streambuf *to_;
    Converter converter_;
};

size_t Columns(int fd) {
    winsize size{};
    return ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : TERMINAL_COLUMNS;
}

} // namespace

void KeepStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // Read-only even for stdout and stderr: a write to them then fails as
        // a lost output, where /dev/null would take it without a word. open
        // gives the lowest free number: this one.
        (void)!open("/dev/null", O_RDONLY);
    }
}

Language StartLanguage() {
    Language language = PosixLanguage(
        {Variable("LANGUAGE"), Variable("LC_ALL"), Variable("LC_MESSAGES"), Variable("LANG")});
    // A terminal whose character set has no Cyrillic letters gets English.
    const std::string codeset = OutputCodeset();
    if (language == Language::Russian && !codeset.empty() && !ShowsCyrillic(codeset))
        language = Language::English;
    // The system's own texts (strerror) in Russian too, where the C library
    // has them (Debian's libc-l10n) and the locale is installed; numbers keep
    // the C locale's form. Russian only: LANGUAGE's list may name other
    // languages first, whose texts would stand in a Russian line.
    if (language == Language::Russian) {
        setenv("LANGUAGE", "ru", 1);
        std::setlocale(LC_MESSAGES, "");
        // In UTF-8 as the table's texts, not in the C locale's ASCII.
        bind_textdomain_codeset("libc", "UTF-8");
    }
    return language;
}

std::string SystemErrorText(int error) {
    return ErrnoWords(error, error ? std::strerror(error) : "");
}

// A UTF-8 terminal takes the bytes as they are; another one, them converted.
struct ConsoleOutput::Streams {
    explicit Streams(const std::string &codeset)
        : out(std::cout.rdbuf(), codeset), err(std::cerr.rdbuf(), codeset) {}
    ConvertingBuffer out, err;
    std::streambuf *oldOut = nullptr, *oldErr = nullptr;
};

ConsoleOutput::ConsoleOutput()
    : errIsTerminal_(isatty(STDERR_FILENO)), outColumns_(Columns(STDOUT_FILENO)),
      errColumns_(Columns(STDERR_FILENO)) {
    const std::string term = Variable("TERM");
    errMovesCursor_ = errIsTerminal_ && !term.empty() && term != "dumb";
    const std::string codeset = OutputCodeset();
    if (codeset.empty() || !Converter(codeset, false).Works())
        return;
    streams_ = std::make_unique<Streams>(codeset);
    streams_->oldOut = std::cout.rdbuf(&streams_->out);
    streams_->oldErr = std::cerr.rdbuf(&streams_->err);
}

ConsoleOutput::~ConsoleOutput() {
    if (!streams_)
        return;
    std::cout.flush();
    std::cerr.flush();
    std::cout.rdbuf(streams_->oldOut);
    std::cerr.rdbuf(streams_->oldErr);
}

bool StdoutIsTerminal() {
    return isatty(STDOUT_FILENO);
}

void ReadStandardInputAsBytes() {}
