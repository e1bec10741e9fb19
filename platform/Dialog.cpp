/*
 * Routes window messages to a dialog's handlers and moves values between its controls and its
 * fields. HandleMessage records the message in current_ and sends it through WindowProc to
 * Dispatch, which searches the message table and otherwise falls back to Default. UpdateData runs
 * DoDataExchange in either direction and raises exchanging_, which Dispatch reads to hold back
 * edit notifications meanwhile.
 */
#include "platform/Dialog.h"

#include "platform/Platform.h"

namespace plat {

void DataExchange::Text(int controlId, WString& value) {
    if (fromControls_) {
        value = window_.ControlText(controlId);
        return;
    }
    // Rewriting an unchanged text would flicker and send a change notice.
    if (window_.ControlText(controlId) != value) window_.SetControlText(controlId, value);
}

int Dialog::DoModal() {
    return platform_.RunModal(templateId_, *this);
}

bool Dialog::HandleInitDialog() {
    current_ = Message{kWmInitDialog, 0, 0};
    return OnInitDialog();
}

LResult Dialog::HandleMessage(unsigned message, WParam wParam, LParam lParam) {
    // A handler may cause another message to arrive before it returns; restoring the outer one
    // keeps a later Default call on the right message.
    const Message saved = current_;
    current_ = Message{message, wParam, lParam};
    const LResult result = WindowProc(message, wParam, lParam);
    current_ = saved;
    return result;
}

LResult Dialog::WindowProc(unsigned message, WParam wParam, LParam lParam) {
    return Dispatch(Message{message, wParam, lParam});
}

LResult Dialog::Dispatch(const Message& message) {
    if (message.id == kWmCommand) {
        // The low 16 bits name the control and the next 16 the notification: 0x03000005 gives
        // control 5, code 0x300.
        const int control = static_cast<int>(message.wParam & 0xFFFF);
        const unsigned code = static_cast<unsigned>((message.wParam >> 16) & 0xFFFF);
        // The exchange's own change notifications must not re-enter it.
        if (exchanging_ && code == kEnChange) return Default();
        // The table comes before the built-in OK and Cancel handling, so an entry for either
        // button's click replaces it.
        for (const MessageEntry& entry : MessageTable()) {
            if (entry.message == kWmCommand && entry.code == code && entry.control == control) {
                return entry.handler(*this, message);
            }
        }
        if (code == kBnClicked && control == kIdOk) {
            OnOK();
            return 0;
        }
        if (code == kBnClicked && control == kIdCancel) {
            OnCancel();
            return 0;
        }
        return Default();
    }
    for (const MessageEntry& entry : MessageTable()) {
        if (entry.message == message.id) return entry.handler(*this, message);
    }
    return Default();
}

bool Dialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void Dialog::UpdateData(bool fromControls) {
    // Restoring the earlier value, not false, keeps the flag up for an outer exchange when calls
    // nest.
    const bool wasExchanging = exchanging_;
    exchanging_ = true;
    DataExchange exchange(*window_, fromControls);
    DoDataExchange(exchange);
    exchanging_ = wasExchanging;
}

void Dialog::OnOK() {
    UpdateData(true);
    EndDialog(kIdOk);
}

void Dialog::OnCancel() {
    EndDialog(kIdCancel);
}

// Forwards the message as HandleMessage or HandleInitDialog recorded it; parameters altered on the
// way to Dispatch do not reach the window.
LResult Dialog::Default() {
    return window_->DefaultProcessing(current_.id, current_.wParam, current_.lParam);
}

void Dialog::EndDialog(int result) {
    window_->End(result);
}

}  // namespace plat
