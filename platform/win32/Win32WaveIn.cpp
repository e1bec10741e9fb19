// Implements plat::WaveIn on waveIn*: the program's callback is reached
// through a stdcall function of ours, its WaveInHandle is the per-device
// context below, and its WaveHeader is handed to WINMM as the WAVEHDR it is
// laid out like (checked field by field at compile time). The context is
// made before waveInOpen, because the device may call back during the open.
#include "platform/win32/Win32WaveIn.h"

#include <cstddef>
#include <cwchar>
#include <new>
#include <vector>

#include "platform/InputNames.h"
#include "platform/win32/Win.h"

// mmddk.h's, for the drivers' own messages.
#ifndef DRV_QUERYFUNCTIONINSTANCEID
#define DRV_QUERYFUNCTIONINSTANCEID (DRV_RESERVED + 17)
#define DRV_QUERYFUNCTIONINSTANCEIDSIZE (DRV_RESERVED + 18)
#endif

// What the program's WaveInHandle points at in this backend: the program's
// callback and instance value, and the device handle the calls need.
struct plat::WaveInDevice {
    plat::WaveInCallback callback = nullptr;
    std::uintptr_t instance = 0;
    HWAVEIN handle = nullptr;
};

namespace plat::win32 {
namespace {

static_assert(sizeof(WaveHeader) == sizeof(WAVEHDR));
static_assert(offsetof(WaveHeader, data) == offsetof(WAVEHDR, lpData));
static_assert(offsetof(WaveHeader, bufferLength) == offsetof(WAVEHDR, dwBufferLength));
static_assert(offsetof(WaveHeader, bytesRecorded) == offsetof(WAVEHDR, dwBytesRecorded));
static_assert(offsetof(WaveHeader, user) == offsetof(WAVEHDR, dwUser));
static_assert(offsetof(WaveHeader, flags) == offsetof(WAVEHDR, dwFlags));
static_assert(offsetof(WaveHeader, loops) == offsetof(WAVEHDR, dwLoops));
static_assert(offsetof(WaveHeader, next) == offsetof(WAVEHDR, lpNext));
static_assert(offsetof(WaveHeader, reserved) == offsetof(WAVEHDR, reserved));
static_assert(kWaveHeaderDone == WHDR_DONE);
static_assert(kWimData == WIM_DATA);
static_assert(kWaveFormatPcm == WAVE_FORMAT_PCM);
static_assert(kWaveInNoSuchInput == MMSYSERR_BADDEVICEID);

WAVEHDR* ToWaveHdr(WaveHeader* header) {
    return reinterpret_cast<WAVEHDR*>(header);
}

// Runs on the driver's thread; it only hands the call on.
void CALLBACK Forward(HWAVEIN, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                      DWORD_PTR param2) {
    auto* device = reinterpret_cast<WaveInDevice*>(instance);
    device->callback(device, message, device->instance, param1, param2);
}

// The endpoint id the driver gives the device, or an empty text.
WString EndpointId(unsigned deviceId) {
    const auto device = reinterpret_cast<HWAVEIN>(static_cast<UINT_PTR>(deviceId));
    // Documented as a ULONG, but Wine writes a whole DWORD_PTR: room for
    // both, zeroed, so either reads back the same.
    DWORD_PTR bytes = 0;
    if (::waveInMessage(device, DRV_QUERYFUNCTIONINSTANCEIDSIZE,
                        reinterpret_cast<DWORD_PTR>(&bytes), 0) != MMSYSERR_NOERROR ||
        bytes < sizeof(wchar_t) || bytes > 64 * 1024)
        return {};
    std::vector<wchar_t> id(bytes / sizeof(wchar_t) + 1, L'\0');
    if (::waveInMessage(device, DRV_QUERYFUNCTIONINSTANCEID, reinterpret_cast<DWORD_PTR>(id.data()),
                        static_cast<DWORD_PTR>(bytes)) != MMSYSERR_NOERROR)
        return {};
    return FromWide(id.data(), std::wcslen(id.data()));
}

}  // namespace

std::vector<Win32WaveIn::Listed> Win32WaveIn::List() {
    std::vector<Listed> listed;
    std::vector<InputDevice> named;
    std::vector<WString> endpoints;
    const unsigned devices = ::waveInGetNumDevs();
    for (unsigned id = 0; id < devices; ++id) {
        WAVEINCAPSW caps{};
        if (::waveInGetDevCapsW(id, &caps, sizeof(caps)) != MMSYSERR_NOERROR) continue;
        // szPname holds 31 characters and its end.
        caps.szPname[MAXPNAMELEN - 1] = L'\0';
        const WString name = FromWide(caps.szPname, std::wcslen(caps.szPname));
        named.push_back(InputDevice{name, name});
        endpoints.push_back(EndpointId(id));
        listed.push_back(Listed{{}, id});
    }
    TellEqualNamesApart(named);
    for (std::size_t i = 0; i < listed.size(); ++i) {
        listed[i].input.name = named[i].name;
        listed[i].input.id = endpoints[i].empty() ? named[i].name : endpoints[i];
    }
    return listed;
}

std::vector<InputDevice> Win32WaveIn::Inputs() {
    std::vector<InputDevice> inputs;
    for (const Listed& entry : List()) inputs.push_back(entry.input);
    return inputs;
}

unsigned Win32WaveIn::OpenInput(WaveInHandle* device, const WString& inputId,
                                const WaveFormat& format, WaveInCallback callback,
                                std::uintptr_t instance) {
    for (const Listed& entry : List()) {
        if (entry.input.id == inputId)
            return Open(device, entry.deviceId, format, callback, instance);
    }
    return kWaveInNoSuchInput;
}

unsigned Win32WaveIn::OpenDefault(WaveInHandle* device, const WaveFormat& format,
                                  WaveInCallback callback, std::uintptr_t instance) {
    return Open(device, WAVE_MAPPER, format, callback, instance);
}

unsigned Win32WaveIn::GetNumDevs() {
    return ::waveInGetNumDevs();
}

unsigned Win32WaveIn::GetDevCaps(unsigned deviceId) {
    WAVEINCAPSW caps{};
    return ::waveInGetDevCapsW(deviceId, &caps, sizeof(caps));
}

unsigned Win32WaveIn::Open(WaveInHandle* device, unsigned deviceId, const WaveFormat& format,
                           WaveInCallback callback, std::uintptr_t instance) {
    if (device == nullptr || callback == nullptr) return MMSYSERR_INVALPARAM;
    auto* context = new (std::nothrow) WaveInDevice{callback, instance, nullptr};
    if (context == nullptr) return MMSYSERR_NOMEM;

    WAVEFORMATEX wfx{};
    wfx.wFormatTag = format.formatTag;
    wfx.nChannels = format.channels;
    wfx.nSamplesPerSec = format.samplesPerSec;
    wfx.nAvgBytesPerSec = format.avgBytesPerSec;
    wfx.nBlockAlign = format.blockAlign;
    wfx.wBitsPerSample = format.bitsPerSample;
    wfx.cbSize = format.cbSize;

    HWAVEIN handle = nullptr;
    const MMRESULT result =
        ::waveInOpen(&handle, deviceId, &wfx, reinterpret_cast<DWORD_PTR>(&Forward),
                     reinterpret_cast<DWORD_PTR>(context), CALLBACK_FUNCTION);
    if (result != MMSYSERR_NOERROR) {
        delete context;
        return result;
    }
    context->handle = handle;
    *device = context;
    return MMSYSERR_NOERROR;
}

unsigned Win32WaveIn::PrepareHeader(WaveInHandle device, WaveHeader* header) {
    if (device == nullptr) return MMSYSERR_INVALHANDLE;
    return ::waveInPrepareHeader(device->handle, ToWaveHdr(header), sizeof(WAVEHDR));
}

unsigned Win32WaveIn::AddBuffer(WaveInHandle device, WaveHeader* header) {
    if (device == nullptr) return MMSYSERR_INVALHANDLE;
    return ::waveInAddBuffer(device->handle, ToWaveHdr(header), sizeof(WAVEHDR));
}

unsigned Win32WaveIn::Start(WaveInHandle device) {
    if (device == nullptr) return MMSYSERR_INVALHANDLE;
    return ::waveInStart(device->handle);
}

unsigned Win32WaveIn::Stop(WaveInHandle device) {
    if (device == nullptr) return MMSYSERR_INVALHANDLE;
    return ::waveInStop(device->handle);
}

unsigned Win32WaveIn::Reset(WaveInHandle device) {
    if (device == nullptr) return MMSYSERR_INVALHANDLE;
    return ::waveInReset(device->handle);
}

unsigned Win32WaveIn::UnprepareHeader(WaveInHandle device, WaveHeader* header) {
    if (device == nullptr) return MMSYSERR_INVALHANDLE;
    return ::waveInUnprepareHeader(device->handle, ToWaveHdr(header), sizeof(WAVEHDR));
}

unsigned Win32WaveIn::Close(WaveInHandle device) {
    if (device == nullptr) return MMSYSERR_INVALHANDLE;
    const MMRESULT result = ::waveInClose(device->handle);
    // A device that refused to close may still call back into the context.
    if (result == MMSYSERR_NOERROR) delete device;
    return result;
}

}  // namespace plat::win32
