// The one Direct3D 9 device a mvtex process works on: the stand-in's software
// device under a chosen adapter profile, with a small window of its own.
#pragma once

#include <cstdint>
#include <string>

#include <d3d9.h>

// The profile used when none is named: the most capable one.
constexpr char kDefaultDeviceProfile[] = "typical";

class StandInDevice {
public:
    StandInDevice() = default;
    ~StandInDevice();
    StandInDevice(const StandInDevice&) = delete;
    StandInDevice& operator=(const StandInDevice&) = delete;

    // Selects the adapter profile `profile` and creates the device (HAL, or REF
    // when the profile has no HAL). False with the reason in *error.
    bool Create(const std::string& profile, std::string* error);
    // As Create, with the profile's size limits raised to `maxExtent` texels per
    // side, so that any image the readers accept fits one texture.
    bool CreateUnbounded(const std::string& profile, uint32_t maxExtent, std::string* error);

    IDirect3DDevice9* Get() const { return m_device; }

private:
    bool Start(std::string* error);

    HWND m_window = nullptr;
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
};
