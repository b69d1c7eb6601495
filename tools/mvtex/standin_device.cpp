#include "tools/mvtex/standin_device.h"

#include <cstring>

#include <d3d9_standin.h>
#include <win32_standin.h>

#include "tools/mvtex/format_names.h"

namespace {

// Serves as both the window size and the back-buffer size.
constexpr int kWindowSize = 16;

}  // namespace

StandInDevice::~StandInDevice()
{
    if (m_device != nullptr) m_device->Release();
    if (m_d3d != nullptr) m_d3d->Release();
    if (m_window != nullptr) StandInDestroyWindow(m_window);
}

bool StandInDevice::Create(const std::string& profile, std::string* error)
{
    if (!D3DStandInUseProfile(profile.c_str())) {
        *error = "unknown device profile: " + profile;
        return false;
    }
    return Start(error);
}

bool StandInDevice::CreateUnbounded(const std::string& profile, uint32_t maxExtent, std::string* error)
{
    D3DStandInProfile settings;
    if (!D3DStandInProfileByName(profile.c_str(), &settings)) {
        *error = "unknown device profile: " + profile;
        return false;
    }
    settings.maxTextureWidth = maxExtent;
    settings.maxTextureHeight = maxExtent;
    settings.maxTextureAspectRatio = 0;
    // Installed before Start, so device creation sees the raised limits.
    D3DStandInSetProfile(settings);
    return Start(error);
}

bool StandInDevice::Start(std::string* error)
{
    m_window = StandInCreateWindow(kWindowSize, kWindowSize);
    m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (m_window == nullptr || m_d3d == nullptr) {
        *error = "the Direct3D stand-in could not be started";
        return false;
    }
    D3DPRESENT_PARAMETERS parameters = D3DStandInWindowedParameters(kWindowSize, kWindowSize);
    HRESULT hr = m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                     &parameters, &m_device);
    if (hr != D3D_OK) {
        // Rebuilt because CreateDevice may write into the parameters it was given.
        parameters = D3DStandInWindowedParameters(kWindowSize, kWindowSize);
        hr = m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_REF, m_window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                 &parameters, &m_device);
    }
    if (hr != D3D_OK) {
        *error = "no device could be created: " + HresultName(hr);
        return false;
    }
    return true;
}
