// Resource ids of Orvane.rc. The program keeps its own copies of the ids
// it uses; these are for the resource script.
#pragma once

// The columns keep the ids readable.
// clang-format off

#define IDD_ABOUTBOX        100
#define IDS_ABOUTBOX        101
#define IDD_ORVANE_DIALOG   102
#define IDS_SAVERECORDING   103
#define IDR_MAINFRAME       128

#define IDC_TEST_ALLOC      1000
#define IDC_TEST_FREE       1001
#define IDC_LEVEL           1002
#define IDC_KEYCODE         1003
#define IDC_REDRAW          1004
#define IDC_START           1006
#define IDC_STOPLAP         1007
#define IDC_RESET           1008
#define IDC_RING1           1010
#define IDC_RING2           1011

#define IDC_LABEL           -1
