/*
 * Holds the program's user-visible wording as one compile-time table, each entry pairing a message
 * id with its English text and then its Russian text. Placeholders such as {1} stand for numbered
 * arguments, so a translation may reorder them: the Russian FileTooShort names {4} before {3}. A
 * placeholder with alternatives, such as {1:byte|bytes}, picks a word form by that argument's
 * number; English gives two forms, Russian three, as in 1 байт, 2 байта, 5 байт. Some entries are
 * fragments that complete other messages, hence their leading semicolons, commas or spaces. The
 * assertions after the table tie its size and order to Msg, so both must change together.
 */
#include "text/message_table.h"

#include "base/table_order.h"

#include <iterator>

// clang-format off
constexpr MessageTexts MESSAGES[] = {
{Msg::Help,
R"(Reads, programs and compares x2816 EEPROMs (2 KiB) on the parallel-port
programmer board.

Usage: x2816 [options] COMMAND [FILE]

Commands:
  read FILE        chip block -> FILE
  write FILE       FILE -> chip block, then read back and compare
  verify FILE      compare FILE with the chip block
  blank            is the block all 0xFF?
  erase            program 0xFF into the block, then read back and compare
  checksum [FILE]  sum-16 and CRC-32 of the chip block (or of FILE's block)
  chips            the parts --chip knows: write cycle, DATA polling, SDP, page
  unlock           software data protection off (--chip m28c16)
  lock             software data protection on (--chip m28c16)
  test-board       test the board with a 6116 RAM in the socket (--chip 6116)

Options, before or after the command:
  -p, --port PORT      /dev/parportN (ppdev), 0xHHHH (an I/O base), sim or
                       sim:FILE (the simulated board, its chip kept in FILE,
                       default x2816sim-chip.bin); default {1};
                       PORT,PORT,... runs the command on every board
  --chip-offset N      the block's first chip address (default 0)
  --file-offset N      the block's place in FILE (default 0)
  --length N           the block's length (default: the rest of the chip)
                       N: decimal, or hexadecimal with 0x
  --chip NAME          the part in the socket (default x2816; x2816 chips
                       lists them): its write cycle sets the delay, and a part
                       with DATA polling is polled
  -d, --delay MS       ms to wait after each programmed byte or page (default:
                       the part's longest write cycle, with a page part's
                       byte-load window, 10 for x2816; at most 1000); with
                       polling the longest wait for one byte or page
  --poll               DATA polling: go on as soon as the chip has taken each
                       byte (the default for parts that have it)
  --no-poll            the fixed wait, even for a part that polls
  --skip-same          read first and program only the bytes that differ
  --no-page            byte by byte even on a part with page writes (whose
                       pages are the default: x2816 chips shows the size)
  --watch              write: after writing, wait for FILE to change and write
                       again, only the bytes that differ; Ctrl-C ends
  -f, --format FORMAT  FILE's format: raw, ihex or srec (default: by its
                       extension, .hex .ihx .ihex or .s19 .s28 .s37 .srec .mot,
                       else raw)
  --log DIR            one log per board in DIR/PORT.log, each run added at
                       its end
  -q, --quiet          no progress and no summary; only errors
  -h, --help           this help; after a command, only its options
  --version            the version

Exit codes: 0 success, 1 a difference, 2 usage, 3 file, 4 port or output,
130 interrupted (128 + the signal for the other stop signals); with several
boards 0 only if every board passed, 1 if any differs, else 4 if a port failed.
)",
R"(Читает, записывает и сравнивает ПЗУ x2816 (2 КБ) через плату программатора
на параллельном порту.

Использование: x2816 [параметры] КОМАНДА [ФАЙЛ]

Команды:
  read ФАЙЛ        прочитать блок ПЗУ в ФАЙЛ
  write ФАЙЛ       записать ФАЙЛ в блок ПЗУ, затем прочитать и сравнить
  verify ФАЙЛ      сравнить ФАЙЛ с блоком ПЗУ
  blank            узнать, чист ли блок (все байты 0xFF)
  erase            записать 0xFF во весь блок, затем прочитать и сравнить
  checksum [ФАЙЛ]  сумма-16 и CRC-32 блока ПЗУ (или того же блока в ФАЙЛе)
  chips            микросхемы для --chip: цикл записи, опрос DATA, защита,
                   страница
  unlock           выключить программную защиту от записи (--chip m28c16)
  lock             включить программную защиту от записи (--chip m28c16)
  test-board       проверить плату с ОЗУ 6116 в панельке (--chip 6116)

Параметры, до или после команды:
  -p, --port ПОРТ      /dev/parportN (ppdev), 0xHHHH (базовый адрес порта),
                       sim или sim:ФАЙЛ (имитатор платы, содержимое ПЗУ
                       хранится в ФАЙЛе, по умолчанию x2816sim-chip.bin);
                       по умолчанию {1}; со списком ПОРТ,ПОРТ,...
                       команда выполняется на каждой плате
  --chip-offset N      первый адрес блока в ПЗУ (по умолчанию 0)
  --file-offset N      смещение блока в ФАЙЛе (по умолчанию 0)
  --length N           длина блока (по умолчанию до конца ПЗУ)
                       N: десятичное число или шестнадцатеричное с 0x
  --chip ИМЯ           микросхема в панельке (по умолчанию x2816; список:
                       x2816 chips): её время цикла записи задаёт паузу,
                       а микросхема с опросом DATA опрашивается
  -d, --delay МС       пауза после каждого записанного байта или страницы, мс
                       (по умолчанию наибольшее время цикла записи
                       микросхемы, у страничной — вместе с окном загрузки,
                       для x2816 — 10; не больше 1000); с опросом —
                       наибольшее ожидание одного байта или страницы
  --poll               опрос DATA: переходить к следующему байту, как только
                       ПЗУ закончит запись текущего (по умолчанию для
                       микросхем с опросом)
  --no-poll            постоянная пауза даже для микросхемы с опросом
  --skip-same          сначала прочитать блок и записать только отличающиеся
                       байты
  --no-page            записывать по байту даже микросхему со страничной
                       записью (по умолчанию она записывается страницами,
                       их размер показывает x2816 chips)
  --watch              write: после записи ждать изменения ФАЙЛа и снова
                       записывать только отличающиеся байты; выход — Ctrl-C
  -f, --format ФОРМАТ  формат ФАЙЛа: raw, ihex или srec (по умолчанию по
                       расширению: .hex .ihx .ihex или .s19 .s28 .s37 .srec
                       .mot, иначе raw)
  --log КАТАЛОГ        журнал каждой платы в КАТАЛОГ/ПОРТ.log; прежнее
                       содержимое журнала сохраняется
  -q, --quiet          не выводить ход работы и итог, только ошибки
  -h, --help           эта справка; после команды — только её параметры
  --version            версия

Коды выхода: 0 — успех, 1 — данные не совпадают, 2 — ошибка в командной
строке, 3 — ошибка файла, 4 — ошибка порта или вывода, 130 — прервано
(при других сигналах остановки 128 + номер сигнала); с несколькими платами
0 — только если успех на всех, 1 — если хотя бы на одной данные не совпали,
иначе 4 — если отказал порт.
)"},
{Msg::RunHelp,
 "Run x2816 --help for the commands and options.",
 "Команды и параметры: x2816 --help"},
{Msg::MissingCommand,
 "no command given: {1}",
 "не указана команда: {1}"},
{Msg::UnknownCommand,
 "unknown command '{1}': {2}",
 "неизвестная команда «{1}»: нужна {2}"},
{Msg::UnknownOption,
 "unknown option '{1}'",
 "неизвестный параметр «{1}»"},
{Msg::OptionNeedsValue,
 "{1} needs a value",
 "после {1} нужно значение"},
{Msg::TooManyArguments,
 "too many arguments: '{1}'",
 "лишний аргумент: «{1}»"},
{Msg::EmptyValue,
 "{1}: the value is empty",
 "{1}: пустое значение"},
{Msg::TakesNoFile,
 "{1} takes no file: '{2}'",
 "команде {1} файл не нужен: «{2}»"},
{Msg::EmptyFileName,
 "{1}: the FILE name is empty",
 "{1}: пустое имя файла"},
{Msg::NeedsFile,
 "{1} needs a FILE",
 "команде {1} нужен файл"},
{Msg::NotANumber,
 "{1}: '{2}' is not a number (decimal, or hexadecimal with 0x), up to 32 bits",
 "{1}: «{2}» — не число (нужно десятичное или шестнадцатеричное с 0x, до 32 бит)"},
{Msg::UnknownFormat,
 "--format: '{1}' is none of raw, ihex, srec",
 "--format: неизвестный формат «{1}», нужен raw, ihex или srec"},
{Msg::ChipOffsetPastEnd,
 "--chip-offset {1} is past the chip's last byte 0x7FF",
 "--chip-offset {1}: адрес за последним байтом ПЗУ (0x7FF)"},
{Msg::LengthZero,
 "--length must be at least 1",
 "--length: нужен хотя бы 1 байт"},
{Msg::BlockPastEnd,
 "the block of {1} bytes at {2} ends past the chip's 0x800 bytes",
 "блок длиной {1} с адреса {2} выходит за конец ПЗУ (0x800 байт)"},
{Msg::FileOffsetPast4G,
 "--file-offset {1}: the block would end past 4 GiB in the file",
 "--file-offset {1}: блок кончился бы в файле за границей 4 ГБ"},
{Msg::DelayTooLong,
 "--delay {1}: at most {2} ms",
 "--delay {1}: не больше {2} мс"},
{Msg::PollDelayZero,
 "--delay with --poll is the longest wait for one byte: at least 1 ms",
 "--delay с --poll — наибольшее ожидание одного байта: не меньше 1 мс"},
{Msg::OnlyWriteAndErase,
 "{1} does not apply to {2}: only to write and erase",
 "{1} не относится к {2}: только к write и erase"},
{Msg::OnlyWrite,
 "{1} does not apply to {2}: only to write",
 "{1} не относится к {2}: только к write"},
{Msg::OnlyWaits,
 "{1} does not apply to {2}: only to write, erase, unlock and lock",
 "{1} не относится к {2}: только к write, erase, unlock и lock"},
{Msg::OnlyBlocks,
 "{1} does not apply to {2}: only to read, write, verify, blank, erase and checksum",
 "{1} не относится к {2}: только к read, write, verify, blank, erase и checksum"},
{Msg::UnknownPart,
 "--chip: '{1}' is none of {2} (x2816 chips describes them)",
 "--chip: неизвестная микросхема «{1}», нужна одна из: {2} (описание: x2816 chips)"},
{Msg::NoSdp,
 "{1}: the {2} has no software data protection (give --chip {3})",
 "{1}: у {2} нет программной защиты от записи (укажите --chip {3})"},
{Msg::TestBoardNeedsRam,
 "test-board needs a RAM in the socket, not the {1}: --chip 6116",
 "для test-board в панельке нужно ОЗУ, а не {1}: --chip 6116"},
{Msg::PollAndNoPoll,
 "--poll and --no-poll exclude each other",
 "--poll и --no-poll вместе не указываются"},
{Msg::PolledDelayZero,
 "--delay {1}: the {2} is polled, and the delay is the longest wait for one byte: at least 1 ms "
 "(or give --no-poll)",
 "--delay {1}: {2} опрашивается, и --delay задаёт наибольшее ожидание одного байта: не меньше "
 "1 мс (или укажите --no-poll)"},
{Msg::NotWithoutFile,
 "{1} does not apply to {2} without a FILE",
 "{1} не относится к {2} без файла"},
{Msg::OnlyWithFile,
 "{1} does not apply to {2}: only to a command with a FILE",
 "{1} не относится к {2}: только к командам с файлом"},
{Msg::RawStdoutOffset,
 "--file-offset does not apply to read - in raw: only to records",
 "--file-offset не относится к read - в формате raw: только к ihex и srec"},
{Msg::WatchNotStdin,
 "--watch does not apply to write -: stdin cannot change",
 "--watch не относится к write -: стандартный ввод не меняется"},
{Msg::FlagTakesNoValue,
 "{1} takes no value: '{2}'",
 "параметру {1} значение не нужно: «{2}»"},
{Msg::BadCommandLine,
 "the command line cannot be read",
 "не удаётся разобрать командную строку"},

{Msg::SimNeedsFile,
 "sim: needs a chip file after the colon",
 "sim: после двоеточия нужен файл ПЗУ"},
{Msg::NotAParallelPortBase,
 "'{1}' is no parallel-port base: 0x100 to 0xFFFC and a multiple of 4, e.g. 0x378",
 "«{1}» — не базовый адрес параллельного порта: нужен адрес 0x100–0xFFFC, кратный 4, например 0x378"},
{Msg::PpdevLinuxOnly,
 "'{1}': ppdev devices exist on Linux only; give the port's I/O base, e.g. 0x378",
 "«{1}»: устройства ppdev есть только в Linux; укажите базовый адрес порта, например 0x378"},
{Msg::NotAPort,
 "'{1}' is none of /dev/parportN, 0xHHHH, sim, sim:FILE",
 "«{1}» — не порт: нужен /dev/parportN, 0xHHHH, sim или sim:ФАЙЛ"},
{Msg::SimTraceFailed,
 "sim: cannot create the trace file {1} (X2816SIM_TRACE)",
 "sim: не удаётся создать файл трассировки {1} (X2816SIM_TRACE)"},
{Msg::SimBadSetting,
 "sim: bad {1} value: {2}",
 "sim: недопустимое значение {1}: {2}"},
{Msg::SimNotAChipFile,
 "sim: {1} is not a 2048-byte chip file: left as it was, nothing done",
 "sim: {1} — не файл ПЗУ в 2048 байт: файл не изменён, ничего не сделано"},
{Msg::SimCannotCreateChip,
 "sim: {1} cannot be created: nothing done",
 "sim: не удаётся создать {1}: ничего не сделано"},
{Msg::SimInUse,
 "sim: {1} is in use by another program: nothing done",
 "sim: {1} занят другой программой: ничего не сделано"},
{Msg::SimCannotSave,
 "sim: the chip is not saved: {1}",
 "sim: ПЗУ не сохранено: {1}"},
{Msg::NoPortOfKind,
 "this x2816 has no port of that kind",
 "в этой сборке x2816 нет порта такого вида"},
{Msg::CannotOpen,
 "cannot open {1}: {2}",
 "не удаётся открыть {1}: {2}"},
{Msg::CannotClaim,
 "cannot claim {1}: {2}",
 "не удаётся занять {1}: {2}"},
{Msg::PortBusy,
 "busy, in use by another program (e.g. the lp printer driver: rmmod lp)",
 "порт занят другой программой (например, драйвером принтера lp: rmmod lp)"},
{Msg::NoSuchDevice,
 "no such device (are the parport_pc and ppdev modules loaded? modprobe -a parport_pc ppdev)",
 "нет такого устройства (загружены ли модули parport_pc и ppdev? modprobe -a parport_pc ppdev)"},
{Msg::NoDevicePermission,
 "permission denied (add yourself to the lp group: usermod -aG lp $USER, then log in again)",
 "нет доступа (добавьте себя в группу lp: usermod -aG lp $USER, затем войдите в систему заново)"},
{Msg::NoPortBehindDevice,
 "no parallel port behind it (is the parport_pc module loaded? modprobe parport_pc)",
 "за ним нет параллельного порта (загружен ли модуль parport_pc? modprobe parport_pc)"},
{Msg::NotParport,
 "not a parallel port device (give a ppdev node such as /dev/parport0)",
 "это не устройство параллельного порта (укажите узел ppdev, например /dev/parport0)"},
{Msg::ClaimInterrupted,
 "interrupted while waiting for the port",
 "прервано во время ожидания порта"},
{Msg::PortAccessFailed,
 "port access failed on {1} ({2}): {3}",
 "ошибка обращения к порту {1} ({2}): {3}"},
{Msg::RawIoNeedsRoot,
 "raw I/O at {1} needs root (or use /dev/parport0)",
 "для прямого доступа к портам с адреса {1} нужны права root (или укажите /dev/parport0)"},
{Msg::RawIoPastLastPort,
 "raw I/O at {1}: the registers would pass the last I/O port (0xFFFF)",
 "прямой доступ к портам с адреса {1}: регистры вышли бы за последний порт (0xFFFF)"},
{Msg::RawIoUnavailable,
 "raw I/O at {1} is not available on this system (use /dev/parport0)",
 "прямой доступ к портам с адреса {1} в этой системе недоступен (укажите /dev/parport0)"},
{Msg::RawIoFailed,
 "raw I/O at {1}: {2}",
 "прямой доступ к портам с адреса {1}: {2}"},
{Msg::RawIoX86Only,
 "raw I/O at {1} exists only on x86 machines (use /dev/parport0)",
 "прямой доступ к портам с адреса {1} есть только на машинах x86 (укажите /dev/parport0)"},
{Msg::LibraryMissing,
 "cannot load inpout32.dll ({1}): put the port library beside x2816.exe or on the PATH",
 "не удаётся загрузить inpout32.dll ({1}): положите библиотеку порта рядом с x2816.exe или в папку из PATH"},
{Msg::LibraryNotPortLibrary,
 "inpout32.dll does not export Out32 and Inp32: not the port library",
 "inpout32.dll не экспортирует Out32 и Inp32: это не библиотека порта"},
{Msg::LibraryDriverNotRunning,
 "inpout32.dll is loaded but its driver is not running: run x2816 once as administrator so "
 "the library can install it",
 "inpout32.dll загружена, но её драйвер не запущен: запустите x2816 один раз от имени "
 "администратора, чтобы библиотека установила драйвер"},
{Msg::WindowsError,
 "error {1}: {2}",
 "ошибка {1}: {2}"},

{Msg::WindowsErrorNumber, "error {1}", "ошибка {1}"},
{Msg::IoError,
 "input/output error",
 "ошибка ввода-вывода"},
{Msg::FileTooShort,
 "{1} is {2} {2:byte|bytes}; the block needs {3} {3:byte|bytes} from offset {4}, a file of at "
 "least {5} {5:byte|bytes} (or give --length)",
 "в {1} {2} {2:байт|байта|байт}, а блоку со смещения {4} {3:нужен|нужно|нужно} {3} "
 "{3:байт|байта|байт}: файл должен быть не короче {5} {5:байта|байт|байт} (или укажите --length)"},
{Msg::CannotReadFile,
 "cannot read {1}: {2}",
 "ошибка чтения файла {1}: {2}"},
{Msg::NoByteInBlock,
 "{1}: no byte of the image falls in the block, which takes the image's addresses {2}-{3}; {4} "
 "(give --file-offset)",
 "{1}: ни один байт образа не попадает в блок, а блоку соответствуют адреса образа {2}–{3}; {4} "
 "(укажите --file-offset)"},
{Msg::ImageEmpty,
 "it holds no data at all",
 "в нём нет данных"},
{Msg::ImageDataAt,
 "its data lies at {1}-{2}",
 "его данные лежат по адресам {1}–{2}"},
{Msg::NoEndRecord,
 "{1}: no end record ({2}), read up to the end of the file",
 "{1}: нет завершающей записи ({2}), файл прочитан до конца"},
{Msg::LineAfterEnd,
 "a line after the end record on line {1}",
 "строка после завершающей записи (она в строке {1})"},
{Msg::IhexNoColon,
 "the line does not start with ':' (it starts with {1})",
 "строка начинается не с «:», а с символа {1}"},
{Msg::QuotedChar, "'{1}'", "«{1}»"},
{Msg::ByteChar, "(byte 0x{1})", "(байт 0x{1})"},
{Msg::RecordTooShort,
 "record too short: {1} {1:byte|bytes}, the shortest record has 5",
 "запись слишком короткая: {1} {1:байт|байта|байт}, а в самой короткой 5"},
{Msg::NoDataBytes, "no data bytes", "0 байт данных"},
{Msg::DataBytes,
 "{1} data {1:byte|bytes}",
 "{1} {1:байт|байта|байт} данных"},
{Msg::IhexLengthMismatch,
 "the length byte says {1}, the line holds {2}",
 "байт длины задаёт {1}, а в строке {2}"},
{Msg::UnknownRecordType,
 "unknown record type {1}",
 "неизвестный тип записи {1}"},
{Msg::IhexEndRecord, "an end record (01)", "завершающая запись (01)"},
{Msg::IhexSegmentAddressRecord,
 "an extended segment address record (02)",
 "запись расширенного адреса сегмента (02)"},
{Msg::IhexSegmentStartRecord,
 "a start segment address record (03)",
 "запись начального адреса сегмента (03)"},
{Msg::IhexLinearAddressRecord,
 "an extended linear address record (04)",
 "запись расширенного линейного адреса (04)"},
{Msg::IhexLinearStartRecord,
 "a start linear address record (05)",
 "запись начального линейного адреса (05)"},
{Msg::IhexFixedLength,
 "{1} has {2}, this one has {3}",
 "{1}: положено {2}, а в этой {3}"},
{Msg::BadHexDigit,
 "bad hex digit {1} in column {2}",
 "недопустимая шестнадцатеричная цифра {1} в столбце {2}"},
{Msg::OddHexDigits,
 "odd number of hex digits ({1})",
 "нечётное число шестнадцатеричных цифр ({1})"},
{Msg::RecordChecksum,
 "checksum is {1}, the record needs {2}",
 "контрольная сумма {1}, а для этой записи нужна {2}"},
{Msg::TwiceDefined,
 "address {1} already holds {2}, this record gives {3}",
 "по адресу {1} уже есть {2}, а эта запись даёт {3}"},
{Msg::PastTheTop,
 "the record's {1} bytes from {2} run past address FFFFFFFF",
 "{1} {1:байт|байта|байт} записи с адреса {2} {1:выходит|выходят|выходят} за адрес FFFFFFFF"},
{Msg::NotRereadable,
 "the file cannot be read again from its start, and its records cannot be put in address order without that",
 "файл нельзя прочитать ещё раз с начала, а без этого его записи не расставить по адресам"},
{Msg::SRecordName, "an S{1} record", "запись S{1}"},
{Msg::LineAfterSEnd,
 "a line after the S{1} end record on line {2}",
 "строка после завершающей записи S{1} (она в строке {2})"},
{Msg::SNoS,
 "the line does not start with 'S' (it starts with {1})",
 "строка начинается не с «S», а с символа {1}"},
{Msg::SNoType,
 "the record has no type after 'S'",
 "в записи нет типа после «S»"},
{Msg::SUnknownType,
 "unknown record type S{1}",
 "неизвестный тип записи S{1}"},
{Msg::SUnknownTypeByte,
 "unknown record type: 'S' followed by {1}",
 "неизвестный тип записи: после «S» идёт {1}"},
{Msg::SNoLength,
 "the record has no length byte",
 "в записи нет байта длины"},
{Msg::SLengthMismatch,
 "the length byte says {1} {1:byte|bytes} follow, the line holds {2} {2:byte|bytes}",
 "байт длины задаёт ещё {1} {1:байт|байта|байт}, а в строке {2}"},
{Msg::SFixedLength,
 "{1} has exactly {2} {2:byte|bytes} after its length byte, this one has {3} {3:byte|bytes}",
 "{1}: после байта длины положено ровно {2} {2:байт|байта|байт}, а в этой {3}"},
{Msg::SMinLength,
 "{1} needs at least {2} {2:byte|bytes} after its length byte, this one has {3} {3:byte|bytes}",
 "{1}: после байта длины нужно не меньше {2} {2:байта|байт|байт}, а в этой {3}"},
{Msg::SCount,
 "the record count is {1}, the file has {2} data {2:record|records} before it",
 "счётчик записей равен {1}, а записей данных перед ним {2}"},
{Msg::SRecordEnds,
 "S7, S8 or S9",
 "S7, S8 или S9"},
{Msg::Warning,
 "warning: {1}",
 "предупреждение: {1}"},
{Msg::CannotCreate,
 "cannot create {1}: {2}",
 "не удаётся создать {1}: {2}"},
{Msg::CannotWriteFile,
 "cannot write {1}: {2}",
 "ошибка записи в файл {1}: {2}"},
{Msg::CannotRename,
 "cannot rename {1} to {2}: {3}",
 "не удаётся переименовать {1} в {2}: {3}"},
{Msg::CannotOpenForWriting,
 "cannot open {1} for writing: {2}",
 "не удаётся открыть {1} для записи: {2}"},
{Msg::OutputLost,
 "cannot write the result to stdout: {1}",
 "ошибка записи результата в стандартный вывод: {1}"},
{Msg::CannotWatch,
 "cannot watch {1} for changes: {2}",
 "не удаётся следить за изменениями в {1}: {2}"},
{Msg::WatchFailed,
 "cannot watch {1} any longer",
 "не удаётся дальше следить за {1}"},
{Msg::Watching,
 "waiting for {1} to change; Ctrl-C ends",
 "ожидание изменений в {1}; выход — Ctrl-C"},
{Msg::IsADirectory,
 "{1} is a directory, not a file",
 "{1} — каталог, а не файл"},
{Msg::ReadOnlyLeft,
 "{1} is read-only: left as it was",
 "{1} доступен только для чтения: файл не изменён"},
{Msg::CannotCreateTemporary,
 "cannot create a temporary file in {1} for {2}: {3}",
 "не удаётся создать временный файл в {1} для {2}: {3}"},
{Msg::CannotReplace,
 "cannot put the new {1} in place: {2}",
 "не удаётся заменить {1} новым файлом: {2}"},
{Msg::InUseByAnotherProgram,
 "in use by another program",
 "файл занят другой программой"},
{Msg::BinaryToTerminal,
 "read -: binary bytes to a terminal; give -f ihex or -f srec, or redirect stdout",
 "read -: двоичные данные на терминал не выводятся; укажите -f ihex или -f srec либо перенаправьте вывод"},
{Msg::NothingWritten,
 "; nothing written",
 "; ничего не выведено"},
{Msg::WatchFolderGone,
 "the folder of {1} is gone; waiting for it to come back",
 "каталог файла {1} удалён; x2816 ждёт, когда он появится снова"},
{Msg::LineTooLong,
 "the line is longer than any record: a record's line holds at most {1} characters",
 "строка длиннее любой записи: в строке записи не больше {1} {1:символа|символов|символов}"},
{Msg::StdinHadNone,
 "the block needs {1} {1:byte|bytes} from offset {2} of stdin, and stdin had none",
 "блоку со смещения {2} стандартного ввода {1:нужен|нужно|нужно} {1} {1:байт|байта|байт}, а там не было ни одного байта"},
{Msg::OutOfMemory,
 "{1}: not enough memory",
 "{1}: не хватает памяти"},
{Msg::RawHoldsIntelHex,
 "{1} holds Intel HEX records, not raw bytes: give -f ihex (or -f raw to take its text as "
 "bytes); nothing done",
 "в {1} записи Intel HEX, а не двоичные данные: укажите -f ihex (или -f raw, чтобы взять "
 "текст файла как байты); ничего не сделано"},
{Msg::RawHoldsSRecords,
 "{1} holds S-records, not raw bytes: give -f srec (or -f raw to take its text as bytes); "
 "nothing done",
 "в {1} S-записи, а не двоичные данные: укажите -f srec (или -f raw, чтобы взять текст "
 "файла как байты); ничего не сделано"},
{Msg::ErrorNoEntry, "no such file or directory", "нет такого файла или каталога"},
{Msg::ErrorAccess, "permission denied", "доступ запрещён"},
{Msg::ErrorPermission, "operation not permitted", "операция не разрешена"},
{Msg::ErrorExists, "file exists", "файл уже существует"},
{Msg::ErrorIsDirectory, "is a directory", "это каталог"},
{Msg::ErrorNotDirectory, "not a directory", "это не каталог"},
{Msg::ErrorNoSpace, "no space left on device", "на устройстве не осталось места"},
{Msg::ErrorQuota, "disk quota exceeded", "превышена дисковая квота"},
{Msg::ErrorReadOnlyFs, "read-only file system", "файловая система только для чтения"},
{Msg::ErrorBusy, "device or resource busy", "устройство или ресурс занят"},
{Msg::ErrorNoDevice, "no such device", "нет такого устройства"},
{Msg::ErrorNoDeviceOrAddress, "no such device or address", "нет такого устройства или адреса"},
{Msg::ErrorInvalid, "invalid argument", "недопустимый аргумент"},
{Msg::ErrorNameTooLong, "file name too long", "слишком длинное имя файла"},
{Msg::ErrorLoop, "too many levels of symbolic links", "слишком много уровней символьных ссылок"},
{Msg::ErrorBrokenPipe, "broken pipe", "канал закрыт с другой стороны"},
{Msg::ErrorIllegalSeek, "illegal seek", "перемещение по файлу невозможно"},
{Msg::ErrorFileTooLarge, "file too large", "файл слишком велик"},
{Msg::ErrorNoMemory, "cannot allocate memory", "недостаточно памяти"},
{Msg::ErrorTextBusy, "text file busy", "файл занят: он выполняется"},
{Msg::SystemErrorNumber, "system error {1}", "системная ошибка {1}"},

{Msg::LabelRead, "read", "чтение"},
{Msg::LabelReadFirst, "read first", "чтение"},
{Msg::LabelProgram, "program", "запись"},
{Msg::LabelReadBack, "read back", "проверка"},
{Msg::ProgressBytes,
 "{1}/{2} {2:byte|bytes}",
 "{1}/{2} {2:байт|байта|байт}"},
{Msg::TimeLeft, "{1} left", "осталось {1}"},
{Msg::Seconds, "{1} s", "{1} с"},
{Msg::Milliseconds, "{1} ms", "{1} мс"},
{Msg::MinutesSeconds, "{1}:{2}", "{1}:{2}"},
{Msg::HoursMinutes, "{1}:{2} h", "{1}:{2} ч"},
{Msg::OverHours, "> 99 h", "> 99 ч"},
{Msg::ProgressSteps,
 "{1}/{2} {2:step|steps}",
 "{1}/{2} {2:шаг|шага|шагов}"},

{Msg::DifferenceLine,
 "{1}: file {2}, chip {3}",
 "{1}: файл {2}, ПЗУ {3}"},
{Msg::DifferenceTotal,
 "{1} of {2} {2:byte differs|bytes differ}",
 "{1} из {2} {2:байта|байт|байт} {1:не совпадает|не совпадают|не совпадают}"},
{Msg::NotBlankLine,
 "{1}: expected FF, chip {2}",
 "{1}: ожидалось FF, ПЗУ {2}"},
{Msg::NotBlankTotal,
 "{1} of {2} {2:byte is|bytes are} not 0xFF",
 "{1} из {2} {2:байта|байт|байт} {1:не равен|не равны|не равны} 0xFF"},
{Msg::StillBusy,
 "{1} of {2} {2:byte was|bytes were} still busy after the {3} ms delay",
 "{1} из {2} {2:байта|байт|байт} {1:не успел|не успели|не успели} записаться за время "
 "ожидания {3} мс"},

{Msg::StillBusyPages,
 "{1} of {2} {2:page was|pages were} still busy after the {3} ms delay",
 "{1} из {2} {2:страницы|страниц|страниц} {1:не успела|не успели|не успели} записаться за время "
 "ожидания {3} мс"},

{Msg::Interrupted, "interrupted: {1}", "прервано: {1}"},
{Msg::PortStopped, "stopped: {1}", "остановлено: {1}"},
{Msg::BytesRead,
 "{1} of {2} {2:byte|bytes} read",
 "прочитано {1} из {2} {2:байта|байт|байт}"},
{Msg::FileLeftAsItWas,
 "; {1} left as it was",
 "; файл {1} не изменён"},
{Msg::StoppedReadingFirst,
 "while reading the chip first, {1} of {2} {2:byte|bytes} read; nothing programmed",
 "при чтении ПЗУ перед записью прочитано {1} из {2} {2:байта|байт|байт}; ничего не записано"},
{Msg::StoppedReadingBack,
 "all {1} {1:byte|bytes} programmed, the read-back stopped after {2} of {3}",
 "записано всё ({1} {1:байт|байта|байт}), проверка остановлена после {2} из {3}"},
{Msg::BytesProgrammed,
 "{1} of {2} {2:byte|bytes} programmed",
 "записано {1} из {2} {2:байта|байт|байт}"},
{Msg::LastProgrammedAt,
 ", up to {1}",
 ", последний по адресу {1}"},
{Msg::StoppedLoading,
 "while loading {1}, before the port was opened; nothing done on the chip",
 "во время загрузки {1}, до открытия порта; с ПЗУ ничего не делалось"},

{Msg::ChecksumOfFile,
 "checksum of {1} {1:byte|bytes} of {2}",
 "контрольная сумма {1} {1:байта|байт|байт} из {2}"},
{Msg::ImageUse,
 "{1} of the image's bytes in the block, {2} outside it",
 "байт образа в блоке: {1}, вне блока: {2}"},
{Msg::ReadSummary,
 "read {1} {1:byte|bytes} at {2} into {3} in {4}",
 "{1:прочитан|прочитано|прочитано} {1} {1:байт|байта|байт} с адреса {2} в {3} за {4}"},
{Msg::BlankSummary,
 "blank: {1} {1:byte|bytes} at {2} all 0xFF, read in {3}",
 "блок чистый: {1} {1:байт|байта|байт} с адреса {2}, все 0xFF, чтение за {3}"},
{Msg::VerifySummary,
 "verified {1} {1:byte|bytes} at {2} against {3} in {4}",
 "блок совпадает с {3}: {1} {1:байт|байта|байт} с адреса {2}, сравнение за {4}"},
{Msg::ChecksumSummary,
 "checksum of {1} {1:byte|bytes} at {2} of the chip, read in {3}",
 "контрольная сумма {1} {1:байта|байт|байт} ПЗУ с адреса {2}, чтение за {3}"},
{Msg::WriteSummary,
 "wrote and verified {1} {1:byte|bytes} at {2} in {3}",
 "{1:записан и проверен|записано и проверено|записано и проверено} {1} {1:байт|байта|байт} с адреса {2} за {3}"},
{Msg::EraseSummary,
 "erased and verified {1} {1:byte|bytes} at {2} in {3}",
 "{1:стёрт и проверен|стёрто и проверено|стёрто и проверено} {1} {1:байт|байта|байт} с адреса {2} за {3}"},
{Msg::SkippedSame,
 "{1} programmed, {2} already right",
 "из них пришлось записать {1}, {2} уже {2:совпадал|совпадали|совпадали}"},
{Msg::SkippedBlank,
 "{1} programmed, {2} already 0xFF",
 "из них пришлось стереть {1}, {2} уже {2:был|были|были} 0xFF"},
{Msg::BusyPerByte,
 "busy per byte min {1}, median {2}, max {3}",
 "время записи байта: мин. {1}, медиана {2}, макс. {3}"},
{Msg::BusyPerPage,
 "busy per page min {1}, median {2}, max {3}",
 "время записи страницы: мин. {1}, медиана {2}, макс. {3}"},
{Msg::NotDoneInDelay,
 ", {1} {1:byte|bytes} not done within the delay",
 ", {1} {1:байт|байта|байт} не {1:успел|успели|успели} записаться за время ожидания"},
{Msg::ImageUseAtLeast,
 "{1} of the image's bytes in the block, at least {2} outside it",
 "в блоке {1} {1:байт|байта|байт} образа, вне блока — не меньше {2}"},
{Msg::PagesWritten,
 "{1} {1:page|pages}",
 "{1} {1:страница|страницы|страниц}"},
{Msg::PagesMended,
 " ({1} mended after a stall)",
 " ({1} {1:дописана|дописаны|дописано} после задержки)"},

{Msg::PartsHeading,
 "name|write cycle|polling|SDP|page|delay|part",
 "имя|цикл записи|опрос|защита|страница|пауза|микросхема"},
{Msg::PartDefault, "{1} (default)", "{1} (по умолчанию)"},
{Msg::PartGeneric, "any {1}: safe for every part", "любая {1}: пауза подходит для всех"},
{Msg::PartRam, "{1} static RAM, for test-board", "статическое ОЗУ {1}, для test-board"},
{Msg::PartWithSdp, "{1}, with software data protection", "{1}, с программной защитой от записи"},
{Msg::Microseconds, "{1} µs", "{1} мкс"},
{Msg::NoWriteCycle, "none", "нет"},
{Msg::PageBytes, "{1} {1:byte|bytes}", "{1} {1:байт|байта|байт}"},
{Msg::Yes, "yes", "да"},
{Msg::No, "no", "нет"},
{Msg::NothingTookOne,
 "the programmed byte did not take",
 "байт не записался в ПЗУ"},
{Msg::NothingTook,
 "not one of the {1} programmed bytes took",
 "ни один из {1} {1:байта|байт|байт} не записался в ПЗУ"},
{Msg::MayBeProtected,
 "; the chip may be write-protected: try x2816 --chip {1} unlock",
 "; возможно, включена программная защита от записи: попробуйте x2816 --chip {1} unlock"},
{Msg::UnlockSent,
 "sent the unlock sequence{2}: software data protection off, waited {1} ms",
 "отправлена последовательность выключения программной защиты от записи{2}, затем пауза {1} мс"},
{Msg::LockSent,
 "sent the lock sequence{2}: software data protection on, waited {1} ms",
 "отправлена последовательность включения программной защиты от записи{2}, затем пауза {1} мс"},
{Msg::SequenceResentOnce, " (again after a stall)", " (повторно, после задержки)"},
{Msg::SequenceResent,
 " (again after {1} {1:stall|stalls})",
 " (повторно, после {1} {1:задержки|задержек|задержек})"},
{Msg::UnlockCut,
 "could not send the unlock sequence within the chip's byte-load window ({1} µs): a stall may "
 "have cut each of {2} {2:try|tries}; software data protection may still be on, and the pages "
 "of 0x555 and 0x2AA may hold bytes of the sequence",
 "не удалось отправить последовательность выключения программной защиты от записи в окне "
 "загрузки ({1} мкс): каждую из {2} {2:попытки|попыток|попыток} могла прервать задержка; защита "
 "может остаться включённой, а на страницах ПЗУ с адресами 0x555 и 0x2AA могут оказаться байты "
 "последовательности"},
{Msg::LockCut,
 "could not send the lock sequence within the chip's byte-load window ({1} µs): a stall may "
 "have cut each of {2} {2:try|tries}; software data protection may still be off, and the pages "
 "of 0x555 and 0x2AA may hold bytes of the sequence",
 "не удалось отправить последовательность включения программной защиты от записи в окне "
 "загрузки ({1} мкс): каждую из {2} {2:попытки|попыток|попыток} могла прервать задержка; защита "
 "может остаться выключенной, а на страницах ПЗУ с адресами 0x555 и 0x2AA могут оказаться байты "
 "последовательности"},
{Msg::ListAnd, "{1} and {2}", "{1} и {2}"},
{Msg::ListOr, "{1} or {2}", "{1} или {2}"},
{Msg::DataLineStuck, "data line {1} stuck at {2}", "линия данных {1} залипла в {2}"},
{Msg::DataLinesShorted, "data lines {1} shorted", "линии данных {1} замкнуты между собой"},
{Msg::DataLineFaulty,
 "data line {1} reads wrong, neither stuck nor shorted",
 "линия данных {1} читается неверно, но не залипла и не замкнута"},
{Msg::AddressLineStuck,
 "address line {1} stuck or open",
 "линия адреса {1} залипла или оборвана"},
{Msg::AddressLinesShorted,
 "address lines {1} shorted",
 "линии адреса {1} замкнуты между собой"},
{Msg::CellFault, "cell {1} does not hold {2}", "ячейка {1} не хранит {2}"},
{Msg::MoreCells,
 "and {1} more {1:cell|cells}",
 "и ещё {1} {1:ячейка|ячейки|ячеек}"},
{Msg::NoBoardAnswers,
 "data lines D0\u2013D7 all stuck at {1}: is the board connected and powered, with the RAM in "
 "its socket?",
 "все линии данных D0\u2013D7 залипли в {1}: подключена ли плата, есть ли питание, стоит ли ОЗУ "
 "в панельке?"},
{Msg::BoardTestPassed,
 "board test passed: data lines D0\u2013D7, address lines A0\u2013A10, {1} {1:cell|cells}",
 "проверка платы пройдена: линии данных D0\u2013D7, линии адреса A0\u2013A10, "
 "{1} {1:ячейка|ячейки|ячеек}"},
{Msg::BoardTestFailed,
 "board test failed: {1} {1:fault|faults}",
 "проверка платы не пройдена: {1} {1:неисправность|неисправности|неисправностей}"},
{Msg::AddressAndCellsNotTested,
 "; the address lines and cells were not tested (they need 4 working data lines)",
 "; линии адреса и ячейки не проверялись (нужны 4 исправные линии данных)"},
{Msg::CellsNotTested,
 "; the cells were not tested (they need every address line)",
 "; ячейки не проверялись (нужны все линии адреса)"},
{Msg::LabelDataLines, "D lines", "линии D"},
{Msg::LabelAddressLines, "A lines", "линии A"},
{Msg::LabelCells, "cells", "ячейки"},
{Msg::BoardTestStopped,
 "board test stopped in its {1} stage",
 "проверка платы остановлена на этапе «{1}»"},
{Msg::SequenceAsData,
 "a chip without SDP takes the sequence as data: 0x555 may now hold AA",
 "микросхема без программной защиты принимает последовательность за данные: по адресу 0x555 "
 "теперь может быть AA"},
{Msg::BoardTestWritesAll,
 "test-board writes every byte in the socket: for a 6116 RAM only (an EEPROM there would lose "
 "its content)",
 "test-board перезаписывает все байты микросхемы в панельке: только для ОЗУ 6116 (содержимое "
 "ПЗУ в панельке будет потеряно)"},
{Msg::NoWritesReachRam,
 "no write reaches the RAM: each address reads the same byte whatever is written (is /WE, pin "
 "21, connected?)",
 "записи не доходят до ОЗУ: по каждому адресу читается один и тот же байт, что бы ни "
 "записывалось (подключён ли /WE, вывод 21?)"},
{Msg::EepromInSocket,
 "the socket holds an EEPROM, not a RAM: the byte at 0x000, written back as it was, kept it "
 "busy {1} (a write cycle); test stopped, nothing changed",
 "в панельке стоит ПЗУ, а не ОЗУ: после повторной записи того же байта по адресу 0x000 оно было "
 "занято {1} (цикл записи); проверка остановлена, ничего не изменено"},
{Msg::LinesAndCellsNeedWrites,
 "; the address lines and cells were not tested (they need writes)",
 "; линии адреса и ячейки не проверялись (для них нужна запись)"},

{Msg::PortTwice,
 "the list names one board twice: {1} and {2}",
 "в списке дважды указана одна плата: {1} и {2}"},
{Msg::ReadOnePort,
 "read takes one port: one FILE cannot hold the chips of several boards",
 "команде read нужен один порт: в один файл не поместить ПЗУ нескольких плат"},
{Msg::OnlyBoards,
 "{1} does not apply to {2}: only to the commands that reach the chip",
 "{1} не относится к {2}: только к командам, которые работают с ПЗУ"},
{Msg::LogHeading,
 "{1} x2816 {2} on {3}",
 "{1} x2816 {2}, порт {3}"},
{Msg::GangWritten,
 "{1} of {2} {2:board|boards} written and verified",
 "ПЗУ записано и проверено на {1} из {2} {2:платы|плат|плат}"},
{Msg::GangErased,
 "{1} of {2} {2:board|boards} erased and verified",
 "ПЗУ стёрто и проверено на {1} из {2} {2:платы|плат|плат}"},
{Msg::GangVerified,
 "{1} of {2} {2:board|boards} verified",
 "данные совпадают на {1} из {2} {2:платы|плат|плат}"},
{Msg::GangBlank,
 "{1} of {2} {2:board|boards} blank",
 "блок чистый на {1} из {2} {2:платы|плат|плат}"},
{Msg::GangChecksum,
 "checksum read on {1} of {2} {2:board|boards}",
 "контрольная сумма ПЗУ получена на {1} из {2} {2:платы|плат|плат}"},
{Msg::GangUnlocked,
 "unlock sequence sent on {1} of {2} {2:board|boards}",
 "последовательность выключения защиты отправлена на {1} из {2} {2:платы|плат|плат}"},
{Msg::GangLocked,
 "lock sequence sent on {1} of {2} {2:board|boards}",
 "последовательность включения защиты отправлена на {1} из {2} {2:платы|плат|плат}"},
{Msg::GangTested,
 "{1} of {2} {2:board|boards} passed the board test",
 "проверку платы {1:прошла|прошли|прошли} {1} из {2} {2:платы|плат|плат}"},
{Msg::BoardNotOpened, "{1}: could not open ({2})", "{1}: не удалось открыть ({2})"},
{Msg::BoardDiffers, "{1}: differs", "{1}: данные не совпадают"},
{Msg::BoardNotBlank, "{1}: not blank", "{1}: блок не чистый"},
{Msg::BoardTestNotPassed, "{1}: board test failed", "{1}: проверка платы не пройдена"},
{Msg::BoardSequenceCut,
 "{1}: sequence cut by stalls",
 "{1}: последовательность прервана задержками"},
{Msg::BoardPortFailed, "{1}: port failed", "{1}: ошибка порта"},
{Msg::BoardInterrupted, "{1}: interrupted", "{1}: прервано"},
{Msg::BoardFileFailed, "{1}: file error", "{1}: ошибка файла"},
};
// clang-format on

static_assert(std::size(MESSAGES) == static_cast<size_t>(Msg::Count_), "one entry per message");
// The size check above cannot see a misplaced entry: with Yes and No swapped, or one id entered
// twice and another left out, std::size stays equal to Count_ and that assertion still holds. This
// one compares the id member of the entries with the enum's order, so a new message has to go at
// the same position here as in Msg, not simply at the end. Both run during compilation, which
// needs MESSAGES to stay constexpr; a mismatch stops the build instead of showing up as the wrong
// text at run time. Neither looks at the texts, so placeholders and word forms in the two
// languages must be matched by hand.
static_assert(InEnumOrder(MESSAGES, &MessageTexts::id), "the table is in the order of Msg");
