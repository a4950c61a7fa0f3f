#include "transfer_params.h"

#include "core/transfer.h"
#include "hex_text.h"
#include "resource.h"

namespace {

// Null caption: the platform's default title, as for the file-read message.
void ShowParamsError(HWND dialog) {
    MessageBoxW(dialog, L"Недопустимые дополнительные параметры!", nullptr, MB_ICONERROR);
}

} // namespace

std::optional<uint32_t> ParseHexField(HWND dialog, int id) {
    // Room for 7 characters: a text too long to pass still shows as too long.
    char text[8];
    const int n = static_cast<int>(GetDlgItemTextA(dialog, id, text, sizeof text));
    const std::optional<uint32_t> value = ParseHexText(text, n);
    if (!value)
        ShowParamsError(dialog);
    return value;
}

std::optional<TransferParams> ReadTransferParams(HWND dialog) {
    if (IsDlgButtonChecked(dialog, IDC_EXTRA) == 0)
        return TransferParams{0, 0, CHIP_SIZE};

    // The first faulty field ends the call; the later ones are not read.
    const std::optional<uint32_t> fileOffset = ParseHexField(dialog, IDC_FILE_OFFSET);
    if (!fileOffset)
        return std::nullopt;
    const std::optional<uint32_t> chipOffset = ParseHexField(dialog, IDC_CHIP_OFFSET);
    if (!chipOffset)
        return std::nullopt;
    const std::optional<uint32_t> length = ParseHexField(dialog, IDC_LENGTH);
    if (!length)
        return std::nullopt;

    if (CheckBlock(*chipOffset, *length) != BlockCheck::Ok) {
        ShowParamsError(dialog);
        return std::nullopt;
    }
    return TransferParams{*fileOffset, *chipOffset, *length};
}
