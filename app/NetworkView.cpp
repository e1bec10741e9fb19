// The network view: its settings, its server and its small window.
#include "app/NetworkView.h"

#include <algorithm>

#include "app/NetworkViewRules.h"
#include "app/StoredSettings.h"
#include "view/NetworkViewFace.h"

namespace {

// Runs a small server that publishes the speaker's face as a page, together with the window that
// shows the page's address. Start or OnMenuEntry refreshes the addresses and then starts the
// server; Show passes it each changed state, and SyncWindow brings the window's menu and QR code
// up to date after a change. The settings, the address list and m_trouble are shared by all these
// steps: m_trouble decides whether the window offers an address or a line saying why there is
// none. The server and the window live independently, so closing the window leaves the page
// running, while TurnOff ends both.
constexpr char16_t kOnName[] = u"NetworkView";
constexpr char16_t kPortName[] = u"NetworkViewPort";
constexpr char16_t kTokenName[] = u"NetworkViewToken";
constexpr char16_t kAddressName[] = u"NetworkViewAddress";
// Room for a token or an address and their terminator; a longer value is
// none this program wrote.
constexpr std::uint32_t kTextBytes = 2 * 64;

plat::StoredValue Number(const char16_t* name, std::uint32_t value) {
    plat::StoredValue stored;
    stored.name = name;
    stored.number = value;
    return stored;
}

plat::StoredValue Text(const char16_t* name, const std::string& ascii) {
    plat::StoredValue stored;
    stored.name = name;
    stored.isText = true;
    stored.text = plat::WidenAscii(ascii);
    return stored;
}

std::string Narrow(const plat::WString& text) {
    std::string ascii;
    for (const char16_t c : text) {
        // One character out of range empties the whole result, so a damaged value is not taken for
        // a shorter valid one.
        if (c == 0 || c > 0x7E) return {};
        ascii.push_back(static_cast<char>(c));
    }
    return ascii;
}

}  // namespace

void ReadNetworkViewSettings(plat::RegistryKey& key, NetworkViewSettings& settings) {
    std::uint8_t data[kTextBytes] = {};
    // QueryValue takes size by reference and the result is then used as the length read, so it is
    // set again before each query. A value that cannot be read leaves its field as it was, such as
    // port 8090.
    std::uint32_t size = 4;
    if (key.QueryValue(kOnName, data, size)) settings.on = NumberFromBytes(data, size) == 1;
    size = 4;
    if (key.QueryValue(kPortName, data, size))
        settings.port = ViewPortFrom(NumberFromBytes(data, size));
    size = sizeof data;
    if (key.QueryValue(kTokenName, data, size)) settings.token = Narrow(TextFromBytes(data, size));
    size = sizeof data;
    if (key.QueryValue(kAddressName, data, size))
        settings.address = Narrow(TextFromBytes(data, size));
}

CNetworkView::CNetworkView(plat::Platform& platform, plat::WString settingsKey)
    : m_platform(platform), m_strSettingsKey(std::move(settingsKey)) {}

CNetworkView::~CNetworkView() {
    Shutdown();
}

void CNetworkView::Attach(plat::Window* window) {
    m_pMenuWindow = window;
    if (m_pMenuWindow != nullptr && Offered())
        m_pMenuWindow->AppendSystemMenuItem(IDM_NETWORKVIEW, kNetworkViewMenuText);
}

void CNetworkView::Start(const NetworkViewSettings& settings) {
    // Kept even when the view is off, so that turning it on later from the menu uses the stored
    // port, token and address.
    m_settings = settings;
    if (!Offered() || !m_settings.on) return;
    // The addresses come first because StartServer reports NoAddress from this list.
    RefreshAddresses();
    StartServer();
    SyncEntry();
}

void CNetworkView::SyncEntry() {
    if (m_pMenuWindow != nullptr) m_pMenuWindow->CheckMenuItem(IDM_NETWORKVIEW, m_settings.on);
}

void CNetworkView::Show(const SpeakerFace& face, bool countDown) {
    std::string state = PageState(face, countDown);
    if (state == m_strState) return;
    // Remembered even without a server, so that one started later can publish the current face at
    // once.
    m_strState = std::move(state);
    if (m_pServer != nullptr) m_pServer->Publish(m_strState);
}

void CNetworkView::OnMenuEntry() {
    if (!Offered()) return;
    RefreshAddresses();
    if (!m_settings.on) {
        m_settings.on = true;
        Write({Number(kOnName, 1)});
        SyncEntry();
    }
    // Also reached when the view was on but its server had failed, so choosing the entry again is
    // a new attempt, for example after the port has become free.
    if (m_pServer == nullptr) StartServer();
    if (m_pWindow == nullptr) {
        m_pWindow = m_platform.CreateTopWindow(*this);
        // The view stays on and keeps serving even when its window cannot be made.
        if (m_pWindow == nullptr) return;
        m_pWindow->SetTitle(kNetworkViewTitle);
        const std::vector<plat::Screen> screens = m_platform.Screens();
        const plat::Rect screen =
            screens.empty() ? plat::Rect{0, 0, 1280, 720} : screens.front().geometry;
        m_pWindow->ShowAt(PlaceViewWindow(screen, kNetworkViewWidth, kNetworkViewHeight, m_avoid));
    }
    SyncWindow();
}

void CNetworkView::TurnOff() {
    // Both go even if the setting was already off; only a real change from on to off is written.
    m_pServer.reset();
    m_pWindow.reset();
    m_trouble = ViewTrouble::None;
    if (!m_settings.on) return;
    m_settings.on = false;
    Write({Number(kOnName, 0)});
    SyncEntry();
}

void CNetworkView::RenewToken() {
    // An empty token makes EnsureToken create and store a new one when the server starts again.
    m_settings.token.clear();
    // The old address stops working at once: phones that had it are out.
    m_pServer.reset();
    if (m_settings.on) StartServer();
    SyncWindow();
}

void CNetworkView::ChooseAddress(std::size_t index) {
    if (index >= m_addresses.size()) return;
    m_nChosen = static_cast<int>(index);
    // The address is stored as text and not as an index, because the list is fetched anew and its
    // order may differ. The server needs no restart, as it listens by port and token alone.
    m_settings.address = m_addresses[index];
    Write({Text(kAddressName, m_settings.address)});
    SyncWindow();
}

void CNetworkView::CloseWindow() {
    m_pWindow.reset();
}

std::string CNetworkView::PageUrl() const {
    // m_nChosen is negative when no address is chosen, and must be tested before it is used as an
    // index.
    if (m_nChosen < 0 || !IsViewToken(m_settings.token)) return {};
    return PageAddress(m_addresses[static_cast<std::size_t>(m_nChosen)], m_settings.port,
                       m_settings.token);
}

void CNetworkView::Shutdown() {
    // With the menu window let go first, a later SyncEntry does nothing. The settings stay
    // untouched, so a view that was on comes back at the next start; a second call, as from the
    // destructor, is harmless.
    m_pMenuWindow = nullptr;
    m_pWindow.reset();
    m_pServer.reset();
}

bool CNetworkView::EnsureToken() {
    // A valid token is kept, so the address that phones already have goes on working after a
    // restart.
    if (IsViewToken(m_settings.token)) return true;
    std::uint8_t bytes[kTokenRandomBytes] = {};
    if (!m_platform.network()->SecureRandom(bytes, sizeof bytes)) return false;
    m_settings.token = TokenFromRandom(bytes);
    plat::StoredValue token = Text(kTokenName, m_settings.token);
    token.isPrivate = true;
    Write({token});
    return true;
}

void CNetworkView::StartServer() {
    // The old server has to release its port before the new one tries to listen on it.
    m_pServer.reset();
    if (!EnsureToken()) {
        m_trouble = ViewTrouble::NoToken;
        return;
    }
    std::unique_ptr<plat::ViewServer> server = m_platform.network()->CreateViewServer();
    const plat::ListenResult result = server == nullptr
                                          ? plat::ListenResult::Failed
                                          : server->Listen(m_settings.port, m_settings.token);
    if (result != plat::ListenResult::Listening) {
        m_trouble = result == plat::ListenResult::PortInUse ? ViewTrouble::PortInUse
                                                            : ViewTrouble::ServerFailed;
        return;
    }
    // Only a listening server is stored, which is what IsListening relies on; one that failed is
    // destroyed on return.
    m_pServer = std::move(server);
    m_trouble = m_addresses.empty() ? ViewTrouble::NoAddress : ViewTrouble::None;
    // Show skips unchanged faces, so without this a new server would have nothing to send until
    // the face next changed.
    if (!m_strState.empty()) m_pServer->Publish(m_strState);
}

void CNetworkView::RefreshAddresses() {
    m_addresses = m_platform.network()->Addresses();
    m_nChosen = ChooseViewAddress(m_addresses, m_settings.address);
    // Without a server, m_trouble holds the reason it failed to start, which a fresh address list
    // must not overwrite.
    if (m_pServer != nullptr)
        m_trouble = m_addresses.empty() ? ViewTrouble::NoAddress : ViewTrouble::None;
}

void CNetworkView::SyncWindow() {
    if (m_pWindow == nullptr) return;
    std::vector<plat::MenuEntry> menu;
    for (std::size_t i = 0; i < m_addresses.size(); ++i) {
        // The id carries the index: the third address gets 0x2112, and OnTopMenu subtracts the
        // base to get 2 back. Addresses beyond the reserved range get no entry.
        const unsigned id = IDM_NETVIEW_ADDRESS_FIRST + static_cast<unsigned>(i);
        if (id > IDM_NETVIEW_ADDRESS_LAST) break;
        menu.push_back(
            {id, plat::WidenAscii(m_addresses[i]), true, static_cast<int>(i) == m_nChosen});
    }
    menu.push_back({IDM_NETVIEW_RENEW, kNetworkViewRenewText, m_settings.on, false});
    menu.push_back({IDM_NETVIEW_OFF, kNetworkViewOffText, true, false});
    menu.push_back({IDM_NETVIEW_CLOSE, kNetworkViewCloseText, true, false});
    m_pWindow->SetMenu(menu);
    const std::string url = m_trouble == ViewTrouble::None ? PageUrl() : std::string();
    // The code is encoded again only when the address changes; painting just reuses m_qr.
    if (url != m_strQrText) {
        m_strQrText = url;
        m_qr = url.empty() ? plat::QrCode{} : m_platform.network()->EncodeQr(url);
    }
    m_pWindow->Invalidate();
}

void CNetworkView::Write(const std::vector<plat::StoredValue>& values) {
    m_platform.registry().WriteCurrentUserValues(m_strSettingsKey, values);
}

void CNetworkView::OnTopPaint(plat::Surface& surface, const plat::Rect& client) {
    std::vector<plat::WString> lines;
    plat::WString address;
    switch (m_trouble) {
        case ViewTrouble::None:
            // Only this case fills address; in the others it stays empty and the lines explain the
            // trouble.
            address = plat::WidenAscii(PageUrl());
            lines.push_back(u"電話やタブレットで QR コードを読むか、");
            lines.push_back(u"このアドレスを開いてください。");
            if (m_addresses.size() > 1) lines.push_back(u"右クリックでほかのアドレスを選べます。");
            break;
        case ViewTrouble::NoAddress:
            lines.push_back(kNoAddressLine);
            break;
        case ViewTrouble::PortInUse:
            lines.push_back(kPortInUseLine);
            lines.push_back(kPortInUseHint);
            break;
        case ViewTrouble::ServerFailed:
            lines.push_back(kServerFailedLine);
            break;
        case ViewTrouble::NoToken:
            lines.push_back(kNoTokenLine);
            break;
    }
    for (const std::u16string& line : m_platform.network()->ListenNotice()) lines.push_back(line);
    lines.push_back(u"右クリック: 表示をやめる・新しいアドレス");
    DrawNetworkViewFace(m_platform.graphics(), surface, client, m_qr, address, lines);
}

void CNetworkView::OnTopClick(int x, int y) {
    if (m_pWindow == nullptr) return;
    const plat::Rect placed = m_pWindow->Placement();
    // The placement is shifted to start at 0, 0 to match the click's coordinates: a window from
    // 100 to 500 across gives a width of 400.
    const plat::Rect button = NetworkViewOffButton(
        plat::Rect{0, 0, placed.right - placed.left, placed.bottom - placed.top});
    // TurnOff destroys this window, so nothing after it may use m_pWindow.
    if (x >= button.left && x < button.right && y >= button.top && y < button.bottom) TurnOff();
}

void CNetworkView::OnTopKey(int virtualKey) {
    if (virtualKey == plat::kVkEscape) CloseWindow();
}

void CNetworkView::OnTopMenu(unsigned id) {
    if (id >= IDM_NETVIEW_ADDRESS_FIRST && id <= IDM_NETVIEW_ADDRESS_LAST) {
        // ChooseAddress ignores an index past the end of the list.
        ChooseAddress(id - IDM_NETVIEW_ADDRESS_FIRST);
        return;
    }
    switch (id) {
        case IDM_NETVIEW_OFF:
            TurnOff();
            break;
        case IDM_NETVIEW_RENEW:
            RenewToken();
            break;
        case IDM_NETVIEW_CLOSE:
            CloseWindow();
            break;
        default:
            break;
    }
}
