// Implements PulseInputList on the asynchronous API.
#include "platform/linux/PulseInputList.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>

#include <algorithm>
#include <utility>

#include "platform/InputNames.h"
#include "platform/linux/UnicodeText.h"

namespace lnx {

PulseInputList::PulseInputList(std::string server) : server_(std::move(server)) {
    EnsureConnected();
}

PulseInputList::~PulseInputList() {
    // Taken as in EnsureConnected, since Disconnect replaces loop_ and context_, which this mutex
    // guards.
    std::lock_guard connecting(connectMutex_);
    Disconnect();
}

namespace {
constexpr std::chrono::seconds kConnectEvery{1};
}  // namespace

// Does nothing while the connection stands or is being made. After a failure it builds everything
// anew, at most once a second: an attempt at 10.0 s that failed is not repeated at 10.4 s, but is
// at 11.0 s. The caller does not wait for the server; the outcome arrives in OnContextState.
void PulseInputList::EnsureConnected() {
    std::lock_guard connecting(connectMutex_);
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(mutex_);
        if (!failed_ || (loop_ && now - lastConnect_ < kConnectEvery)) return;
        // Cleared before the attempt, so that a failure reported while it runs is not wiped out.
        // mutex_ is released before Disconnect because the callbacks on the loop's thread take it
        // too.
        failed_ = false;
    }
    lastConnect_ = now;
    Disconnect();
    loop_ = std::make_unique<PulseLoop>();
    if (!loop_->Running()) {
        std::lock_guard lock(mutex_);
        failed_ = true;
        return;
    }
    // libpulse objects are not thread-safe: with the loop already running, the context may be
    // touched only under the loop's lock.
    PulseLoop::Lock lock(*loop_);
    context_ = pa_context_new(loop_->Api(), "Orvane");
    if (context_ == nullptr) {
        std::lock_guard held(mutex_);
        failed_ = true;
        return;
    }
    // Set before connecting, so that no change of state is missed.
    pa_context_set_state_callback(context_, &OnContextState, this);
    // Never started on demand, as for the record stream.
    if (pa_context_connect(context_, server_.empty() ? nullptr : server_.c_str(),
                           PA_CONTEXT_NOAUTOSPAWN, nullptr) != 0) {
        // This is a failure known at once; a later one sets failed_ through OnContextState.
        std::lock_guard held(mutex_);
        failed_ = true;
    }
}

void PulseInputList::Disconnect() {
    if (!loop_) return;
    // As the record stream closes: the thread first, then the objects,
    // without a word awaited from the server.
    loop_->Stop();
    if (context_ != nullptr) {
        // Disconnecting changes the context's state to terminated. With the callback still set,
        // that would mark the new attempt of EnsureConnected as failed.
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_set_subscribe_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    // The loop goes last, because the context was made on its API.
    loop_.reset();
}

void PulseInputList::OnContextState(pa_context* context, void* self) {
    auto* list = static_cast<PulseInputList*>(self);
    switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY: {
            // Subscribing comes before the first Refresh, so a change made while the lists are
            // being read still brings an event.
            pa_context_set_subscribe_callback(context, &OnEvent, list);
            const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SOURCE |
                                                                  PA_SUBSCRIPTION_MASK_SERVER);
            if (pa_operation* op = pa_context_subscribe(context, mask, nullptr, nullptr))
                pa_operation_unref(op);
            list->Refresh();
            break;
        }
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED: {
            std::lock_guard lock(list->mutex_);
            // Only the flag is set, as this runs on the loop that would have to be torn down. The
            // next call to Inputs or DefaultChanges reconnects.
            list->failed_ = true;
            break;
        }
        default:
            break;
    }
}

void PulseInputList::OnEvent(pa_context*, pa_subscription_event_type_t type, std::uint32_t,
                             void* self) {
    // The type also says whether something was added, changed or removed; the mask strips that,
    // since each case is answered by reading the lists again.
    const unsigned facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    if (facility == PA_SUBSCRIPTION_EVENT_SOURCE || facility == PA_SUBSCRIPTION_EVENT_SERVER)
        static_cast<PulseInputList*>(self)->Refresh();
}

void PulseInputList::Refresh() {
    // Each answer replaces the copy whole; a list asked for twice is read
    // twice, the later one last.
    if (pa_operation* op = pa_context_get_source_info_list(context_, &OnSource, this))
        pa_operation_unref(op);
    if (pa_operation* op = pa_context_get_server_info(context_, &OnServer, this))
        pa_operation_unref(op);
}

// Called once for each source with eol 0, then once more with eol positive: three sources make
// four calls. They gather in reading_ and replace sources_ only at the end, so a reader never sees
// half a list. A negative eol is an error and leaves the previous list in place.
void PulseInputList::OnSource(pa_context*, const pa_source_info* info, int eol, void* self) {
    auto* list = static_cast<PulseInputList*>(self);
    if (eol < 0) {
        list->reading_.clear();
        return;
    }
    if (eol == 0 && info != nullptr) {
        list->reading_.push_back(Source{info->name != nullptr ? info->name : "",
                                        info->description != nullptr ? info->description : ""});
        return;
    }
    std::lock_guard lock(list->mutex_);
    list->sources_ = std::move(list->reading_);
    list->reading_.clear();
    list->listed_ = true;
}

void PulseInputList::OnServer(pa_context*, const pa_server_info* info, void* self) {
    auto* list = static_cast<PulseInputList*>(self);
    if (info == nullptr) return;
    const std::string name = info->default_source_name != nullptr ? info->default_source_name : "";
    std::lock_guard lock(list->mutex_);
    // The first answer is not counted as a change: receiving "a", "a", then "b" gives 1.
    // defaultKnown_ outlasts a reconnection, so a default that changed in between counts as well.
    if (list->defaultKnown_ && name != list->default_) ++list->defaultChanges_;
    list->default_ = name;
    list->defaultKnown_ = true;
}

// Returns the list as last received, without waiting for an answer; it is empty until the first
// one arrives.
std::vector<plat::InputDevice> PulseInputList::Inputs() {
    EnsureConnected();
    std::vector<plat::InputDevice> inputs;
    {
        std::lock_guard lock(mutex_);
        for (const Source& source : sources_) {
            const std::string& shown =
                source.description.empty() ? source.name : source.description;
            inputs.push_back(plat::InputDevice{Utf16FromUtf8(source.name), Utf16FromUtf8(shown)});
        }
    }
    plat::TellEqualNamesApart(inputs);
    return inputs;
}

bool PulseInputList::MayHave(const std::string& name) {
    std::lock_guard lock(mutex_);
    // Until a list has arrived, no name can be ruled out.
    if (!listed_) return true;
    return std::any_of(sources_.begin(), sources_.end(),
                       [&](const Source& source) { return source.name == name; });
}

std::string PulseInputList::DefaultSource() {
    std::lock_guard lock(mutex_);
    return default_;
}

// The count matters only in comparison with an earlier one: a higher value means the default
// source has changed since.
std::uint64_t PulseInputList::DefaultChanges() {
    EnsureConnected();
    std::lock_guard lock(mutex_);
    return defaultChanges_;
}

}  // namespace lnx
