// The network view: the speaker's display as a page that phones and
// tablets of the room's network open by the address and token it shows.
// Off until the chair turns it on from the main window's menu; while on,
// a server of the platform listens and each tick hands it the speaker's
// face, which it sends on without the tick ever waiting. A small window of
// its own shows the address as text and as a QR code, lets the chair choose
// another address, renew the token and turn the view off. Its settings
// (on or off, port, token, the address chosen) live beside the others.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/Ids.h"
#include "platform/Network.h"
#include "platform/Platform.h"
#include "platform/Services.h"
#include "platform/TopWindow.h"
#include "platform/Window.h"
#include "view/SpeakerFace.h"

constexpr const char16_t* kNetworkViewMenuText = u"ネットワーク表示(&N)...";
constexpr const char16_t* kNetworkViewTitle = u"Orvane — ネットワーク表示";
// The small window's menu entries, and its lines when the page cannot be reached.
constexpr const char16_t* kNetworkViewOffText = u"ネットワーク表示をやめる";
constexpr const char16_t* kNetworkViewRenewText =
    u"新しいアドレスにする（今の端末は見られなくなります）";
constexpr const char16_t* kNetworkViewCloseText = u"この窓を閉じる（表示は続きます）";
constexpr const char16_t* kNoAddressLine = u"ネットワークのアドレスがありません。";
constexpr const char16_t* kPortInUseLine = u"ポートはほかのプログラムが使用中です。";
constexpr const char16_t* kPortInUseHint = u"設定 NetworkViewPort で変えられます。";
constexpr const char16_t* kServerFailedLine = u"ネットワーク表示を始められませんでした。";
constexpr const char16_t* kNoTokenLine = u"安全な乱数が得られず、アドレスを作れませんでした。";

// What keeps the page from being reached, shown as a line in the window.
enum class ViewTrouble { None, NoAddress, PortInUse, ServerFailed, NoToken };

// The values it keeps beside the settings.
struct NetworkViewSettings {
    bool on = false;
    std::uint16_t port = 8090;
    std::string token;    // as read; replaced when it is no token
    std::string address;  // the one the chair chose
};

void ReadNetworkViewSettings(plat::RegistryKey& key, NetworkViewSettings& settings);

class CNetworkView final : private plat::TopWindowEvents {
public:
    CNetworkView(plat::Platform& platform, plat::WString settingsKey);
    ~CNetworkView() override;
    CNetworkView(const CNetworkView&) = delete;
    CNetworkView& operator=(const CNetworkView&) = delete;

    // False on a backend without a network: no menu entry then.
    bool Offered() const { return m_platform.network() != nullptr; }
    // Appends its entry to the window's menu, where it keeps the check mark
    // while the view is on; null lets the window go.
    void Attach(plat::Window* window);
    // The settings as read at start; turns the view on, without its window,
    // when it was on.
    void Start(const NetworkViewSettings& settings);
    const NetworkViewSettings& Settings() const { return m_settings; }

    // From the main dialog's tick and commands: the speaker's face and
    // whether it counts down. Handed on only when it changed.
    void Show(const SpeakerFace& face, bool countDown);
    const std::string& State() const { return m_strState; }

    // The main window's menu entry: turns the view on and opens its window.
    void OnMenuEntry();
    bool IsOn() const { return m_settings.on; }
    // Listening: the server exists and holds its port.
    bool IsListening() const { return m_pServer != nullptr; }
    void TurnOff();
    void RenewToken();
    void ChooseAddress(std::size_t index);
    // The rectangles on the screen the window must not cover.
    void SetAvoid(std::vector<plat::Rect> avoid) { m_avoid = std::move(avoid); }

    bool IsWindowOpen() const { return m_pWindow != nullptr; }
    void CloseWindow();
    ViewTrouble Trouble() const { return m_trouble; }
    // The page's address offered, empty when there is none.
    std::string PageUrl() const;
    const std::vector<std::string>& Addresses() const { return m_addresses; }
    int ChosenAddress() const { return m_nChosen; }
    // As the program ends.
    void Shutdown();

private:
    // plat::TopWindowEvents
    void OnTopPaint(plat::Surface& surface, const plat::Rect& client) override;
    void OnTopKey(int virtualKey) override;
    void OnTopDoubleClick() override {}
    void OnTopClick(int x, int y) override;
    void OnTopMenu(unsigned id) override;
    void OnTopClose() override { CloseWindow(); }

    // A token that is one, made and written when missing or malformed.
    bool EnsureToken();
    void StartServer();
    void RefreshAddresses();
    void SyncWindow();
    void SyncEntry();
    void Write(const std::vector<plat::StoredValue>& values);

    plat::Platform& m_platform;
    plat::WString m_strSettingsKey;
    plat::Window* m_pMenuWindow = nullptr;
    NetworkViewSettings m_settings;
    std::unique_ptr<plat::ViewServer> m_pServer;
    std::unique_ptr<plat::TopWindow> m_pWindow;
    std::vector<std::string> m_addresses;
    int m_nChosen = -1;
    ViewTrouble m_trouble = ViewTrouble::None;
    std::string m_strState;
    std::vector<plat::Rect> m_avoid;
    plat::QrCode m_qr;
    std::string m_strQrText;
};
