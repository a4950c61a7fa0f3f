#include "cli/gang.h"

#include "cli/command_table.h"
#include "platform/tool_console.h"
#include "text/messages.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <ostream>
#include <set>
#include <streambuf>
#include <thread>

namespace {

// Hands each whole line written to it to a function; a false answer fails the write.
class LineBuffer : public std::streambuf {
  public:
    using LineOut = std::function<bool(const std::string &line)>;
    explicit LineBuffer(LineOut out) : out_(std::move(out)) {}

  protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        if (ch != '\n') {
            pending_ += ch;
            return c;
        }
        const bool written = out_(pending_);
        pending_.clear();
        return written ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char *s, std::streamsize n) override {
        for (std::streamsize i = 0; i < n; ++i)
            if (traits_type::eq_int_type(overflow(traits_type::to_int_type(s[i])),
                                         traits_type::eof()))
                return i;
        return n;
    }

  private:
    LineOut out_;
    std::string pending_;
};

// The progress bar's line as it draws it ('\r', the line, a flush), handed on at each flush.
class BarBuffer : public std::streambuf {
  public:
    explicit BarBuffer(std::function<void(const std::string &line)> draw)
        : draw_(std::move(draw)) {}

  protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        if (ch == '\r')
            line_.clear();
        else if (ch != '\n') // the end of a phase: its line stays until the next
            line_ += ch;
        return c;
    }
    int sync() override {
        draw_(line_);
        return 0;
    }

  private:
    std::function<void(const std::string &line)> draw_;
    std::string line_;
};

// The terminal shared by the boards: their lines, and under them one progress
// line per board, redrawn in place with the cursor moves of a VT100 (which the
// Windows console takes too once asked).
class Screen {
  public:
    Screen(std::ostream &err, bool live, std::vector<std::string> names, size_t width)
        : err_(err), live_(live), width_(width), lines_(std::move(names)) {}

    // A whole line to `to` (stderr or stdout) above the progress lines.
    bool Put(std::ostream &to, const std::string &line) {
        std::lock_guard<std::mutex> lock(mutex_);
        const bool shown = drawn_;
        Erase();
        to << line << '\n' << std::flush;
        const bool written = static_cast<bool>(to);
        const int error = errno; // the caller reports why it failed
        if (shown)
            Draw();
        errno = error;
        return written;
    }

    void Progress(size_t board, const std::string &line) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!live_)
            return;
        lines_[board] = CutLine(line, width_);
        if (!drawn_) {
            Draw();
            return;
        }
        const size_t up = lines_.size() - 1 - board;
        err_ << '\r';
        if (up > 0)
            err_ << "\x1b[" << up << 'A';
        err_ << lines_[board] << "\x1b[K";
        if (up > 0)
            err_ << "\x1b[" << up << 'B';
        err_ << std::flush;
    }

    // The progress lines stay as they ended; what follows goes under them.
    void End() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (drawn_)
            err_ << '\n' << std::flush;
        drawn_ = live_ = false;
    }

  private:
    void Erase() {
        if (!drawn_)
            return;
        err_ << '\r';
        if (lines_.size() > 1)
            err_ << "\x1b[" << lines_.size() - 1 << 'A';
        err_ << "\x1b[J";
        drawn_ = false;
    }
    void Draw() {
        for (size_t i = 0; i < lines_.size(); ++i)
            err_ << lines_[i] << "\x1b[K" << (i + 1 < lines_.size() ? "\n" : "");
        err_ << std::flush;
        drawn_ = true;
    }

    std::mutex mutex_;
    std::ostream &err_;
    bool live_;
    size_t width_;       // of a line
    bool drawn_ = false; // the progress lines are on the screen, the cursor on the last
    std::vector<std::string> lines_;
};

// A board's run: its port, its output, its log and how it ended.
struct Board {
    const PortChoice *port = nullptr;
    std::string prefix; // "/dev/parport1: ", before each of its lines
    std::ofstream log;
    std::unique_ptr<LineBuffer> errBuffer, outBuffer;
    std::unique_ptr<BarBuffer> barBuffer;
    std::unique_ptr<std::ostream> err, out, bar;
    int code = EXIT_OK;
    std::optional<std::string> openFailure; // why the port could not be opened
};

constexpr char TOOL_PREFIX[] = "x2816: ";

void LogLine(std::ofstream &log, const std::string &line) {
    if (log.is_open())
        log << line << '\n' << std::flush; // complete up to here, whatever ends the run
}

// The failure without the port's name that the tally puts before it.
std::string Reason(const std::string &failure, const PortChoice &port) {
    const std::string key = (port.kind == PortChoice::Device ? port.device : port.name) + ": ";
    const size_t at = failure.find(key);
    return at == std::string::npos ? failure : failure.substr(at + key.size());
}

std::string Tally(const ToolOptions &o, const std::vector<std::unique_ptr<Board>> &boards) {
    size_t passed = 0;
    std::string failures;
    for (const auto &b : boards) {
        const std::string &name = b->port->name;
        std::string entry;
        if (b->code == EXIT_OK)
            ++passed;
        else if (b->openFailure)
            entry = Say(Msg::BoardNotOpened, name, Reason(*b->openFailure, *b->port));
        else if (b->code >= EXIT_SIGNAL_BASE)
            entry = Say(Msg::BoardInterrupted, name);
        else if (b->code == EXIT_DIFFERS)
            entry = Say(o.command == ToolCommand::Blank       ? Msg::BoardNotBlank
                        : o.command == ToolCommand::TestBoard ? Msg::BoardTestNotPassed
                        : o.command == ToolCommand::Unlock || o.command == ToolCommand::Lock
                            ? Msg::BoardSequenceCut
                            : Msg::BoardDiffers,
                        name);
        else if (b->code == EXIT_FILE)
            entry = Say(Msg::BoardFileFailed, name);
        else
            entry = Say(Msg::BoardPortFailed, name);
        if (!entry.empty())
            failures += "; " + entry;
    }
    return Say(CommandOf(o.command).tally, passed, boards.size()) + failures;
}

int GangCode(const std::vector<std::unique_ptr<Board>> &boards) {
    int signal = 0;
    bool differs = false, port = false, file = false;
    for (const auto &b : boards) {
        if (b->code >= EXIT_SIGNAL_BASE)
            signal = b->code;
        differs |= b->code == EXIT_DIFFERS;
        port |= b->code == EXIT_PORT;
        file |= b->code == EXIT_FILE;
    }
    return signal ? signal : differs ? EXIT_DIFFERS : port ? EXIT_PORT : file ? EXIT_FILE : EXIT_OK;
}

std::string Now() {
    const std::time_t now = std::time(nullptr);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
    return text;
}

// Each board's log in the folder, opened for appending before any port, so
// that a batch of runs leaves one record per board; false once an error is told.
bool OpenLogs(const ToolOptions &o, std::vector<std::unique_ptr<Board>> &boards,
              std::ostream &err) {
    const std::filesystem::path dir = std::filesystem::u8path(o.logDir);
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        err << TOOL_PREFIX << Say(Msg::CannotCreate, o.logDir, error.message()) << '\n';
        return false;
    }
    std::set<std::string> taken;
    const std::string command = ToolCommandName(o.command) + (o.file.empty() ? "" : " " + o.file);
    const std::string started = Now();
    for (auto &b : boards) {
        std::string name = SafePortName(b->port->name);
        if (!taken.insert(name).second) // two names made alike
            taken.insert(name += "-" + std::to_string(b->port->place));
        const std::filesystem::path path = dir / std::filesystem::u8path(name + ".log");
        b->log.open(path, std::ios::app);
        if (!b->log) {
            err << TOOL_PREFIX
                << Say(Msg::CannotOpenForWriting, path.u8string(), SystemErrorText(errno)) << '\n';
            return false;
        }
        LogLine(b->log, Say(Msg::LogHeading, started, command, b->port->name));
    }
    return true;
}

// The run on one port with a log: its output as it always is, and into the log.
int RunLogged(const ToolOptions &o, Board &board, const BoardOpener &openPort,
              const ClockMaker &makeClock, const ToolIo &io) {
    const std::unique_ptr<Clock> clock = makeClock();
    auto tee = [&board](std::ostream &to) {
        return [&board, &to](const std::string &line) {
            LogLine(board.log, line);
            to << line << '\n' << std::flush;
            return static_cast<bool>(to);
        };
    };
    LineBuffer errBuffer(tee(io.err)), outBuffer(tee(io.out));
    std::ostream err(&errBuffer), out(&outBuffer);
    const ToolIo mine{
        out,       err,     io.errIsTerminal, io.interrupted,   io.in, io.outIsTerminal,
        io.rawOut, &io.err, io.progressWidth, io.errMovesCursor};
    return RunTool(
        o, [&] { return openPort(*board.port, *clock); }, *clock, mine);
}

} // namespace

int RunGang(const ToolOptions &o, const BoardOpener &openPort, const ClockMaker &makeClock,
            const ToolIo &io) {
    std::vector<std::unique_ptr<Board>> boards;
    size_t nameWidth = 0;
    for (const PortChoice &port : o.ports) {
        boards.push_back(std::make_unique<Board>());
        boards.back()->port = &port;
        nameWidth = std::max(nameWidth, LineWidth(port.name));
    }
    if (!o.logDir.empty() && !OpenLogs(o, boards, io.err))
        return EXIT_FILE;
    if (boards.size() == 1)
        return RunLogged(o, *boards.front(), openPort, makeClock, io);

    std::vector<std::string> names; // padded to one width, so the progress lines align

    for (const auto &b : boards) {
        std::string name = b->port->name + ": ";
        name.append(nameWidth + 2 - LineWidth(name), ' ');
        names.push_back(name);
    }
    const bool live = io.errIsTerminal && io.errMovesCursor && !o.quiet;
    Screen screen(io.err, live, names, io.progressWidth); // the terminal's width
    LineBuffer startBuffer([&](const std::string &line) {
        for (auto &b : boards)
            LogLine(b->log, line);
        return screen.Put(io.err, line);
    });
    std::ostream startErr(&startBuffer);
    // The file once for every board, before any port.
    const std::unique_ptr<Clock> startClock = makeClock();
    const ToolIo forStart{io.out, startErr, false, io.interrupted, io.in, io.outIsTerminal};
    const ToolStart start = StartTool(o, *startClock, forStart);
    if (start.exitCode)
        return *start.exitCode;

    for (size_t i = 0; i < boards.size(); ++i) {
        Board &b = *boards[i];
        b.prefix = b.port->name + ": ";
        auto put = [&b, &screen](std::ostream &to) {
            return [&b, &screen, &to](const std::string &line) {
                LogLine(b.log, line);
                // The port's name stands where a lone run names the tool.
                const bool tools = line.rfind(TOOL_PREFIX, 0) == 0;
                return screen.Put(to, b.prefix + line.substr(tools ? sizeof TOOL_PREFIX - 1 : 0));
            };
        };
        b.errBuffer = std::make_unique<LineBuffer>(put(io.err));
        b.outBuffer = std::make_unique<LineBuffer>(put(io.out));
        b.barBuffer =
            std::make_unique<BarBuffer>([&screen, i, name = names[i]](const std::string &line) {
                screen.Progress(i, name + line);
            });
        b.err = std::make_unique<std::ostream>(b.errBuffer.get());
        b.out = std::make_unique<std::ostream>(b.outBuffer.get());
        b.bar = std::make_unique<std::ostream>(b.barBuffer.get());
    }
    const size_t width = io.progressWidth;
    const size_t barWidth = width > nameWidth + 2 + 20 ? width - nameWidth - 2 : 20;
    std::vector<std::thread> threads;
    for (auto &board : boards) {
        threads.emplace_back([&, b = board.get()] {
            const std::unique_ptr<Clock> clock = makeClock();
            const ToolIo mine{*b->out,          *b->err, live,         io.interrupted, io.in,
                              io.outIsTerminal, nullptr, b->bar.get(), barWidth,       false};
            const PortOpener opener = [&]() -> Result<std::unique_ptr<Port>> {
                Result<std::unique_ptr<Port>> opened = openPort(*b->port, *clock);
                if (!opened)
                    b->openFailure = opened.Error();
                return opened;
            };
            b->code = RunToolOnBoard(o, start, opener, *clock, mine);
        });
    }
    for (std::thread &t : threads)
        t.join();
    screen.End();

    const std::string tally = Tally(o, boards);
    for (auto &b : boards)
        LogLine(b->log, tally);
    if (!o.quiet)
        io.err << tally << '\n' << std::flush;
    return GangCode(boards);
}
