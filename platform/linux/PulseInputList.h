// The server's sources as the menu lists them, kept current on libpulse's
// own thread: a connection of its own (no stream, so no microphone shows as
// in use) subscribed to the sources and the server, each change answered
// by reading the list and the default source again into a copy that the
// user-interface thread reads under a mutex, never waiting on the server.
// A connection that fails is made again when the list is next asked for,
// at most once a second and without waiting; the copy it had is kept until
// then.
//
// Each source's id is its name (alsa_input.usb-..., unique and stable),
// shown by its description, equal descriptions told apart.
#pragma once

#include <pulse/def.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Services.h"
#include "platform/linux/PulseLoop.h"

struct pa_context;
struct pa_source_info;
struct pa_server_info;

namespace lnx {

class PulseInputList {
public:
    // server empty: the user's default server.
    explicit PulseInputList(std::string server);
    ~PulseInputList();
    PulseInputList(const PulseInputList&) = delete;
    PulseInputList& operator=(const PulseInputList&) = delete;

    // The latest copy, in the server's order.
    std::vector<plat::InputDevice> Inputs();
    // Whether a source of that name was listed last; true before any list
    // came, when nothing is known.
    bool MayHave(const std::string& name);
    // The default source's name as last read; empty when none is known.
    std::string DefaultSource();
    // Counts the default source's changes seen since the first list.
    std::uint64_t DefaultChanges();

private:
    struct Source {
        std::string name;
        std::string description;
    };
    // Connects afresh when there is no working connection; never waits.
    void EnsureConnected();
    void Disconnect();
    static void OnContextState(pa_context* context, void* self);
    static void OnEvent(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index,
                        void* self);
    static void OnSource(pa_context* context, const pa_source_info* info, int eol, void* self);
    static void OnServer(pa_context* context, const pa_server_info* info, void* self);
    // On the loop's thread: asks for the list and the default again.
    void Refresh();

    std::string server_;
    // Held while a connection is made or let go: the menu and a worker's
    // open may ask at once.
    std::mutex connectMutex_;
    std::chrono::steady_clock::time_point lastConnect_{};
    std::unique_ptr<PulseLoop> loop_;
    pa_context* context_ = nullptr;
    // Read on the loop's thread only.
    std::vector<Source> reading_;

    std::mutex mutex_;
    bool failed_ = true;  // no working connection; under mutex_
    bool listed_ = false;
    std::vector<Source> sources_;
    std::string default_;
    bool defaultKnown_ = false;
    std::uint64_t defaultChanges_ = 0;
};

}  // namespace lnx
