// The adapter profile in force and the format questions answered from it.
#pragma once

#include <d3d9_standin.h>

namespace d3d9standin {

const D3DStandInProfile& CurrentProfile();
// CheckDeviceFormat's answer for a resource format (adapter and device type
// already checked): D3D_OK or D3DERR_NOTAVAILABLE.
HRESULT CheckFormatAgainstProfile(DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format);
// Fills the caps of a device type from the profile.
void FillCaps(D3DDEVTYPE type, D3DCAPS9* caps);

}  // namespace d3d9standin
