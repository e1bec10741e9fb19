#include "app/OrvaneApp.h"

#include "app/OrvaneDlg.h"

namespace {
constexpr std::uint32_t kInitCommonControlsExSize = 8;
constexpr std::uint32_t kIccWin95Classes = 0xFF;
}  // namespace

// The one application object; the platform's entry point finds it.
COrvaneApp theApp;

bool COrvaneApp::InitInstance() {
    platform().InitCommonControls(kInitCommonControlsExSize, kIccWin95Classes);
    plat::App::InitInstance();
    SetRegistryKey(u"アプリケーション ウィザードで生成されたローカル アプリケーション");
    {
        COrvaneDlg dialog(platform());
        SetMainWindow(&dialog);
        dialog.DoModal();
        SetMainWindow(nullptr);
    }
    // The program ends with its dialog; there is no message loop of its own.
    return false;
}
