// Names for the trace: each recorded Direct3D call's parameters by name, and
// render states, formats, pools, primitive types and HRESULTs by name.
#pragma once

#include <d3d9_standin.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

// The call's arguments as a JSON object keyed by parameter name. Enumerated
// values are {"name": ..., "value": n}; floats are numbers (non-finite ones as
// strings); pointers are "0x..." or null; structures passed by pointer are
// objects of their fields, or null. Arguments of a method without a
// parameter table are listed as "arg0", "arg1", ...
nlohmann::ordered_json TraceArguments(const D3DStandInCall& call);

// The result: {"name": "D3D_OK", "value": 0} (name "" when unknown), or
// {"refCount": n} for AddRef and Release.
nlohmann::ordered_json TraceResult(const D3DStandInCall& call);

// "D3D_OK", "D3DERR_INVALIDCALL", ...; empty when unknown.
std::string ResultName(HRESULT result);

// A double as JSON: a number, or "nan", "inf", "-inf".
nlohmann::ordered_json JsonDouble(double value);
