#include "delay_field.h"

#include "resource.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

uint32_t ReadDelayField(HWND dialog) {
    BOOL translated = FALSE;
    const UINT value = GetDlgItemInt(dialog, IDC_DELAY, &translated, FALSE);
    if (translated)
        return value;
    // The platform gives up on more than 32 bits as on letters; only the text
    // tells them apart, and it can be as long as the user made it.
    HWND field = GetDlgItem(dialog, IDC_DELAY);
    const int length = GetWindowTextLengthW(field);
    if (length <= 0)
        return 0;
    const std::unique_ptr<wchar_t[]> text(new (std::nothrow) wchar_t[length + 1]);
    if (!text)
        return 0;
    const int copied = GetWindowTextW(field, text.get(), length + 1);
    const bool digits = copied > 0 && std::all_of(text.get(), text.get() + copied,
                                                  [](wchar_t c) { return c >= L'0' && c <= L'9'; });
    return digits ? UINT32_MAX : 0;
}
