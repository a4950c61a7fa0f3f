// Every text x2816 shows, in English and Russian, from one table; the language
// is chosen once at start. Not in the table, as scripts read them: the
// checksum line, option names, record syntax and exit codes.
//
// A text names its values {1}, {2}, ... in any order. {N:one|few|many} is not
// a value but the word form that agrees with the number in value N: English
// has one|other, Russian one|few|many (1 байт, 3 байта, 5 байт).
//
// The Russian terms, one word for one thing (read every entry with 1, 3 and 21):
//   ПЗУ           the memory read or programmed ("блок ПЗУ", "ПЗУ FF");
//   микросхема    a part type (--chip, chips, "микросхема в панельке");
//   запись, записать      program; the first phase of a write is "чтение";
//   чтение, прочитать     read;
//   сравнение, сравнить   verify;
//   проверка      the read-back after a write ("записано и проверено"), and
//                 the board test ("проверка платы");
//   "Писать", "Читать"    only the dialog's button names, never here;
//   пауза         the fixed wait after a byte (-d without polling);
//   время ожидания, наибольшее ожидание   the poll limit, never "пауза";
//   время цикла записи    a duration; "цикл записи" only as a column heading;
//   программная защита от записи   switched with включить/выключить; what is
//                 sent is a последовательность;
//   плата         the programmer board only; a PCI card is "плата расширения";
//   панелька      the socket;
//   байт          never "байтов" (байт|байта|байт, genitive байта|байт|байт);
//   ФАЙЛ          in the help; plain "файл" in errors and summaries;
//   запись (of a HEX or S-record file)   a record: "тип записи", "завершающая
//                 запись", clear from its context;
//   units         мкс, мс, с, мин, ч, КБ, ГБ; durations "34:08", "11:22 ч";
//   punctuation   «» quotes, — between subject and predicate, – for ranges.
// English: plain and short; µs, ms, s; no "1 bytes".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

enum class Language { English, Russian };

enum class Msg {
    // Help and usage
    Help,
    RunHelp,
    MissingCommand,
    UnknownCommand,
    UnknownOption,
    OptionNeedsValue,
    TooManyArguments,
    EmptyValue,
    TakesNoFile,
    EmptyFileName,
    NeedsFile,
    NotANumber,
    UnknownFormat,
    ChipOffsetPastEnd,
    LengthZero,
    BlockPastEnd,
    FileOffsetPast4G,
    DelayTooLong,
    PollDelayZero,
    OnlyWriteAndErase,
    OnlyWrite,
    OnlyWaits,
    OnlyBlocks,
    UnknownPart,
    NoSdp,
    TestBoardNeedsRam,
    PollAndNoPoll,
    PolledDelayZero,
    NotWithoutFile,
    OnlyWithFile,
    RawStdoutOffset,
    WatchNotStdin,
    FlagTakesNoValue,
    BadCommandLine,
    // Port choice and opening
    SimNeedsFile,
    NotAParallelPortBase,
    PpdevLinuxOnly,
    NotAPort,
    SimTraceFailed,
    SimBadSetting,
    SimNotAChipFile,
    SimCannotCreateChip,
    SimInUse,
    SimCannotSave,
    NoPortOfKind,
    CannotOpen,
    CannotClaim,
    PortBusy,
    NoSuchDevice,
    NoDevicePermission,
    NoPortBehindDevice,
    NotParport,
    ClaimInterrupted,
    PortAccessFailed,
    RawIoNeedsRoot,
    RawIoPastLastPort,
    RawIoUnavailable,
    RawIoFailed,
    RawIoX86Only,
    LibraryMissing,
    LibraryNotPortLibrary,
    LibraryDriverNotRunning,
    WindowsError,
    WindowsErrorNumber,
    // Files
    IoError,
    FileTooShort,
    CannotReadFile,
    NoByteInBlock,
    ImageEmpty,
    ImageDataAt,
    NoEndRecord,
    LineAfterEnd,
    IhexNoColon,
    QuotedChar,
    ByteChar,
    RecordTooShort,
    NoDataBytes,
    DataBytes,
    IhexLengthMismatch,
    UnknownRecordType,
    IhexEndRecord,
    IhexSegmentAddressRecord,
    IhexSegmentStartRecord,
    IhexLinearAddressRecord,
    IhexLinearStartRecord,
    IhexFixedLength,
    BadHexDigit,
    OddHexDigits,
    RecordChecksum,
    TwiceDefined,
    PastTheTop,
    NotRereadable,
    SRecordName,
    LineAfterSEnd,
    SNoS,
    SNoType,
    SUnknownType,
    SUnknownTypeByte,
    SNoLength,
    SLengthMismatch,
    SFixedLength,
    SMinLength,
    SCount,
    SRecordEnds,
    Warning,
    CannotCreate,
    CannotWriteFile,
    CannotRename,
    CannotOpenForWriting,
    OutputLost,
    CannotWatch,
    WatchFailed,
    Watching,
    IsADirectory,
    ReadOnlyLeft,
    CannotCreateTemporary,
    CannotReplace,
    InUseByAnotherProgram,
    BinaryToTerminal,
    NothingWritten,
    WatchFolderGone,
    LineTooLong,
    StdinHadNone,
    OutOfMemory,
    RawHoldsIntelHex,
    RawHoldsSRecords,
    ErrorNoEntry,
    ErrorAccess,
    ErrorPermission,
    ErrorExists,
    ErrorIsDirectory,
    ErrorNotDirectory,
    ErrorNoSpace,
    ErrorQuota,
    ErrorReadOnlyFs,
    ErrorBusy,
    ErrorNoDevice,
    ErrorNoDeviceOrAddress,
    ErrorInvalid,
    ErrorNameTooLong,
    ErrorLoop,
    ErrorBrokenPipe,
    ErrorIllegalSeek,
    ErrorFileTooLarge,
    ErrorNoMemory,
    ErrorTextBusy,
    SystemErrorNumber,
    // Progress
    LabelRead,
    LabelReadFirst,
    LabelProgram,
    LabelReadBack,
    ProgressBytes,
    TimeLeft,
    Seconds,
    Milliseconds,
    MinutesSeconds,
    HoursMinutes,
    OverHours,
    ProgressSteps,
    // Differences
    DifferenceLine,
    DifferenceTotal,
    NotBlankLine,
    NotBlankTotal,
    StillBusy,
    StillBusyPages,
    // Interrupts
    Interrupted,
    PortStopped,
    BytesRead,
    FileLeftAsItWas,
    StoppedReadingFirst,
    StoppedReadingBack,
    BytesProgrammed,
    LastProgrammedAt,
    StoppedLoading,
    // Summaries
    ChecksumOfFile,
    ImageUse,
    ReadSummary,
    BlankSummary,
    VerifySummary,
    ChecksumSummary,
    WriteSummary,
    EraseSummary,
    SkippedSame,
    SkippedBlank,
    BusyPerByte,
    BusyPerPage,
    NotDoneInDelay,
    ImageUseAtLeast,
    PagesWritten,
    PagesMended,
    // Parts, software data protection and the board test
    PartsHeading,
    PartDefault,
    PartGeneric,
    PartRam,
    PartWithSdp,
    Microseconds,
    NoWriteCycle,
    PageBytes,
    Yes,
    No,
    NothingTookOne,
    NothingTook,
    MayBeProtected,
    UnlockSent,
    LockSent,
    SequenceResentOnce,
    SequenceResent,
    UnlockCut,
    LockCut,
    ListAnd,
    DataLineStuck,
    DataLinesShorted,
    DataLineFaulty,
    AddressLineStuck,
    AddressLinesShorted,
    CellFault,
    MoreCells,
    NoBoardAnswers,
    BoardTestPassed,
    BoardTestFailed,
    AddressAndCellsNotTested,
    CellsNotTested,
    LabelDataLines,
    LabelAddressLines,
    LabelCells,
    BoardTestStopped,
    SequenceAsData,
    BoardTestWritesAll,
    NoWritesReachRam,
    EepromInSocket,
    LinesAndCellsNeedWrites,
    // Several boards at once
    PortTwice,
    ReadOnePort,
    OnlyBoards,
    LogHeading,
    GangWritten,
    GangErased,
    GangVerified,
    GangBlank,
    GangChecksum,
    GangUnlocked,
    GangLocked,
    GangTested,
    BoardNotOpened,
    BoardDiffers,
    BoardNotBlank,
    BoardTestNotPassed,
    BoardSequenceCut,
    BoardPortFailed,
    BoardInterrupted,
    BoardFileFailed,
    Count_
};

struct MessageTexts {
    Msg id;
    const char *english;
    const char *russian;
};

// The table, in the order of Msg.
extern const MessageTexts MESSAGES[static_cast<size_t>(Msg::Count_)];

void UseLanguage(Language language);
Language CurrentLanguage();

// The pattern with its values put in, in the given language.
std::string ComposeMessage(const char *pattern, const std::vector<std::string> &values,
                           Language language);
// The value numbers a pattern uses, word forms included, sorted, each once.
std::vector<int> MessageValues(const char *pattern);
// How many forms each {N:...} in the pattern offers, in order.
std::vector<size_t> MessageFormCounts(const char *pattern);

inline std::string MessageValue(const std::string &text) {
    return text;
}
inline std::string MessageValue(const char *text) {
    return text;
}
template <class N, class = std::enable_if_t<std::is_integral_v<N>>>
std::string MessageValue(N number) {
    return std::to_string(number);
}

// The message in the current language.
template <class... Values> std::string Say(Msg id, const Values &...values) {
    const MessageTexts &texts = MESSAGES[static_cast<size_t>(id)];
    const Language language = CurrentLanguage();
    return ComposeMessage(language == Language::Russian ? texts.russian : texts.english,
                          {MessageValue(values)...}, language);
}

// The words for the C library's error number error in the current language:
// system, the C library's own text, when it is in that language (for Russian:
// it has Cyrillic letters; an English line takes it as it is), else the
// table's words for it, else its number. 0 is an input/output error.
std::string ErrnoWords(int error, const std::string &system);

// The character set that a locale's name gives (LC_CTYPE's: "ru_RU.KOI8-R"
// gives "KOI8-R"); empty for UTF-8 and for the C locale, whose output goes as
// it is; nullopt when the name gives none and the system's locale data must say.
std::optional<std::string> LocaleCodeset(const std::string &locale);

// A number with the current language's decimal sign: "20.6", "20,6".
std::string DecimalText(double value, int decimals);

// The language from the locale variables, empty for unset, as gettext takes
// it: LC_ALL, else LC_MESSAGES, else LANG names the locale; in the C locale
// (or none) the texts stay English, otherwise LANGUAGE's list comes first.
struct LocaleVariables {
    std::string language, lcAll, lcMessages, lang;
};
Language PosixLanguage(const LocaleVariables &v);
// Windows: LC_ALL or else LANG when set (as MSYS shells have), else the
// user's UI language (a LANGID: Russian is primary language 0x19).
Language WindowsLanguage(const LocaleVariables &v, uint16_t uiLanguage);
