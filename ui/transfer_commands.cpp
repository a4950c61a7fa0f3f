#include "transfer_commands.h"

#include "command_input.h"
#include "core/transfer.h"
#include "delay_field.h"
#include "hex_text.h"
#include "platform/win32/win32_clock.h"
#include "resource.h"
#include "transfer_params.h"
#include "ui/raw_block_file.h"

#include <cstddef>

namespace {

constexpr wchar_t CAPTION[] = L"Программатор";

// Read, Write and Compare take at most this many units of the path field,
// terminator included; the open-file dialog uses the whole buffer.
constexpr int OPERATION_PATH_LIMIT = MAX_PATH;

// Description, pattern, ...; the literal's own terminator ends the list.
constexpr wchar_t FILE_FILTER[] = L"Бинарные файлы (*.bin,*.rom)\0*.bin;*.rom\0"
                                  L"Все файлы\0*.*\0";

void Report(HWND dialog, const wchar_t *text, UINT type) {
    MessageBoxW(dialog, text, CAPTION, type);
}

// The file-read message has no caption of its own: the platform's default title.
void ReportFileReadError(HWND dialog) {
    MessageBoxW(dialog, L"Ошибка чтения файла!", nullptr, MB_ICONERROR);
}

// Copies the path field into the context's path for Read, Write and Compare.
// A path longer than they take is not cut to another file's name: it counts
// as a file that cannot be opened.
bool CopyPathField(HWND dialog, DialogContext &context) {
    GetDlgItemTextW(dialog, IDC_PATH, context.path, OPERATION_PATH_LIMIT);
    return GetWindowTextLengthW(GetDlgItem(dialog, IDC_PATH)) < OPERATION_PATH_LIMIT;
}

// Write and Compare: the block from the image file into the context's block,
// or the file-read message.
bool LoadFileBlock(HWND dialog, DialogContext &context, const TransferParams &params) {
    if (CopyPathField(dialog, context) &&
        ReadFileBlock(context.path, context.block, params.fileOffset, params.length))
        return true;
    ReportFileReadError(dialog);
    return false;
}

// The record's earlier form (OPENFILENAME_SIZE_VERSION_400W), without the
// trailing extension fields: it ends with lpTemplateName. 76 bytes in the
// 32-bit layout the program ships in, 136 in the 64-bit one of the test build.
constexpr DWORD OPEN_FILE_RECORD_SIZE = offsetof(OPENFILENAMEW, lpTemplateName) + sizeof(LPCWSTR);
static_assert(OPEN_FILE_RECORD_SIZE == (sizeof(void *) == 4 ? 76 : 136),
              "the open-file record's earlier form");

} // namespace

DialogContext::DialogContext(ChipCycles &board, HINSTANCE module)
    : chip(board), openFile{
                       OPEN_FILE_RECORD_SIZE,
                       nullptr, // hwndOwner: the main dialog, stored at its initialisation
                       module,
                       FILE_FILTER,
                       nullptr, // no custom filter
                       0,
                       0, // nFilterIndex: the first pair
                       path,
                       PATH_BUFFER_UNITS,
                       nullptr, // no file-title buffer
                       0,
                       L".\\",  // the current directory
                       nullptr, // the platform's default title
                       OFN_HIDEREADONLY,
                       0, // nFileOffset, nFileExtension: outputs
                       0,
                       nullptr, // no default extension
                       0,
                       nullptr, // no hook
                       nullptr, // no template
                       nullptr,
                       0,
                       0,
                   } {}

void OnBrowse(HWND dialog, DialogContext &context) {
    // The dialog's file-name box starts with what the field holds.
    GetDlgItemTextW(dialog, IDC_PATH, context.path, PATH_BUFFER_UNITS);
    if (!GetOpenFileNameW(&context.openFile))
        return;
    SetDlgItemTextW(dialog, IDC_PATH, context.path);
    const std::optional<uint64_t> size = QueryFileSize(context.path);
    if (!size)
        return; // e.g. a new file's name: the length field keeps its text
    *FormatHex(static_cast<uint32_t>(*size), context.path) = L'\0';
    SetDlgItemTextW(dialog, IDC_LENGTH, context.path);
}

void OnReadChip(HWND dialog, DialogContext &context) {
    const std::optional<TransferParams> params = ReadTransferParams(dialog);
    if (!params)
        return;
    bool stored;
    {
        const BusyCommand busy;
        context.chip.ReadChip(context.block, params->chipOffset, params->length);
        stored =
            CopyPathField(dialog, context) &&
            WriteFileBlock(context.path, context.block, params->fileOffset, params->length).Ok();
    }
    if (stored)
        Report(dialog, L"Данные успешно записаны в файл!", MB_OK);
    else
        Report(dialog, L"Ошибка записи в файл!", MB_ICONERROR);
}

void OnWriteChip(HWND dialog, DialogContext &context) {
    const std::optional<TransferParams> params = ReadTransferParams(dialog);
    if (!params || !LoadFileBlock(dialog, context, *params))
        return;
    if (MessageBoxW(dialog, L"Нажмите 'Да' для выполнения записи", CAPTION,
                    MB_YESNO | MB_DEFBUTTON2) != IDYES)
        return;
    const uint32_t delayMs = BoundWriteDelay(ReadDelayField(dialog));
    TransferOutcome outcome;
    {
        const BusyCommand busy;
        PreciseWaits precise;
        outcome = WriteAndVerify(context.chip, context.block, params->chipOffset, params->length,
                                 delayMs);
    }
    if (outcome == TransferOutcome::Match)
        Report(dialog, L"Запись успешно завершена!", MB_OK);
    else
        Report(dialog, L"Ошибка записи!", MB_ICONERROR);
}

void OnCompare(HWND dialog, DialogContext &context) {
    const std::optional<TransferParams> params = ReadTransferParams(dialog);
    if (!params || !LoadFileBlock(dialog, context, *params))
        return;
    TransferOutcome outcome;
    {
        const BusyCommand busy;
        outcome = CompareBlock(context.chip, context.block, params->chipOffset, params->length);
    }
    if (outcome == TransferOutcome::Match)
        Report(dialog, L"Данные совпадают!", MB_OK);
    else
        Report(dialog, L"Ошибка сравнения!", MB_ICONERROR);
}
