// The About box, opened from the system menu.
#pragma once

#include "app/OrvaneDlg.h"
#include "platform/Dialog.h"

class CAboutDlg : public plat::Dialog {
public:
    explicit CAboutDlg(plat::Platform& platform) : plat::Dialog(platform, IDD_ABOUTBOX) {}
};
