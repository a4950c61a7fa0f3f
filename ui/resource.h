// Resource and control ids, shared by the resource script and the dialog code.
#pragma once

#define IDD_MAIN 1000
#define IDI_MAIN 30

// IDOK (1, "Файл") and IDCANCEL (2, "Выход") are the platform's own.
#define IDC_PATH 1001
#define IDC_WRITE 1005
#define IDC_READ 1006
#define IDC_EXTRA 1007
#define IDC_COMPARE 1008
#define IDC_FILE_OFFSET 1010
#define IDC_FILE_OFFSET_LABEL 1011
#define IDC_CHIP_OFFSET 1012
#define IDC_CHIP_OFFSET_LABEL 1013
#define IDC_LENGTH 1014
#define IDC_LENGTH_LABEL 1016
#define IDC_DELAY 1019
#define IDC_DELAY_LABEL 1020
