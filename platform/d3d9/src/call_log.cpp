/*
 * Keeps the process-wide call log and builds each call's record. A CallScope checks that the
 * object is alive. If recording was on when the scope was built, it stores each argument twice: as
 * a raw 64-bit value in m_args and as text in m_text, such as "Lock(0, 16, ptr, 0)". Finish
 * appends at most one D3DStandInCall per scope and passes it to the observer, and FinishIfFaulted
 * asks the fault table first. The D3DStandIn functions at the end turn recording on or off, set
 * the observer, and read or clear the list.
 */
#include "call_log.h"

#include <d3d9_standin.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <utility>

namespace d3d9standin {

namespace {

// recording decides whether new scopes record, calls keeps records in the order they finished, and
// observer, when set, sees each record right after it is appended.
struct CallLog {
    bool recording = false;
    std::vector<D3DStandInCall> calls;
    std::function<void(const D3DStandInCall&)> observer;
};

CallLog& TheLog()
{
    // The log is allocated once and never deleted, so it stays usable even while static objects
    // are being destroyed.
    static CallLog* log = new CallLog();
    return *log;
}

uint64_t FloatBits(float value)
{
    // The float's raw bits go into args, so values that %g prints alike stay distinguishable
    // there.
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

std::string FloatText(float value)
{
    char buffer[48];
    std::snprintf(buffer, sizeof(buffer), "%g", static_cast<double>(value));
    return buffer;
}

uint64_t Address(const void* pointer)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
}

}  // namespace

bool Recording()
{
    return TheLog().recording;
}

CallScope::CallScope(const ObjectCore* object, const char* qualified) : m_qualified(qualified)
{
    // The short name is what follows the first "::", so "IDirect3DDevice9::BeginScene" gives
    // "BeginScene". A name without "::" is used whole.
    const char* colon = std::strstr(qualified, "::");
    m_short = colon ? colon + 2 : qualified;
    if (object) object->CheckAlive(m_short);
    // Recording is sampled once, so switching it during a call does not change this scope.
    m_on = TheLog().recording;
    if (m_on) {
        m_text = m_short;
        m_text += '(';
    }
}

void CallScope::Separator()
{
    // The post-increment puts a comma before every argument but the first.
    if (m_argCount++ > 0) m_text += ", ";
}

CallScope& CallScope::Int(uint64_t value)
{
    if (!m_on) return *this;
    Separator();
    m_args.push_back(value);
    m_text += std::to_string(value);
    return *this;
}

CallScope& CallScope::Signed(int64_t value)
{
    if (!m_on) return *this;
    Separator();
    // Negative values are stored as two's complement, so -1 becomes all 64 bits set while the text
    // shows "-1".
    m_args.push_back(static_cast<uint64_t>(value));
    m_text += std::to_string(value);
    return *this;
}

CallScope& CallScope::Float(float value)
{
    if (!m_on) return *this;
    Separator();
    m_args.push_back(FloatBits(value));
    m_text += FloatText(value);
    return *this;
}

CallScope& CallScope::Ptr(const void* pointer)
{
    if (!m_on) return *this;
    Separator();
    m_args.push_back(Address(pointer));
    // The text hides addresses and shows only ptr or null, while args keep the address.
    m_text += pointer ? "ptr" : "null";
    return *this;
}

// A struct counts as one argument: a marker 1 followed by its fields, or a single 0 when null. A
// RECT {1, 2, 3, 4} adds 1, 1, 2, 3, 4 to args and "{1, 2, 3, 4}" to the text. These helpers do
// not test m_on, so their callers do.
void CallScope::Open()
{
    Separator();
    m_args.push_back(1);
    m_text += '{';
    m_fieldCount = 0;
}

void CallScope::Close()
{
    m_text += '}';
}

CallScope& CallScope::NullStruct()
{
    Separator();
    m_args.push_back(0);
    m_text += "null";
    return *this;
}

void CallScope::Field(uint64_t value, const std::string& text)
{
    // Commas between fields are counted apart from commas between arguments.
    if (m_fieldCount++ > 0) m_text += ", ";
    m_args.push_back(value);
    m_text += text;
}

CallScope& CallScope::Rect(const RECT* rect)
{
    if (!m_on) return *this;
    if (!rect) return NullStruct();
    Open();
    for (LONG v : {rect->left, rect->top, rect->right, rect->bottom})
        Field(static_cast<uint64_t>(static_cast<int64_t>(v)), std::to_string(v));
    Close();
    return *this;
}

CallScope& CallScope::Point(const POINT* point)
{
    if (!m_on) return *this;
    if (!point) return NullStruct();
    Open();
    for (LONG v : {point->x, point->y}) Field(static_cast<uint64_t>(static_cast<int64_t>(v)), std::to_string(v));
    Close();
    return *this;
}

CallScope& CallScope::Rects(DWORD count, const D3DRECT* rects)
{
    if (!m_on) return *this;
    if (!rects) return NullStruct();
    Open();
    // All rectangles go into one brace group, four fields each in order. A null array records null
    // whatever the count.
    for (DWORD i = 0; i < count; ++i) {
        for (LONG v : {rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2})
            Field(static_cast<uint64_t>(static_cast<int64_t>(v)), std::to_string(v));
    }
    Close();
    return *this;
}

CallScope& CallScope::Viewport(const D3DVIEWPORT9* viewport)
{
    if (!m_on) return *this;
    if (!viewport) return NullStruct();
    Open();
    for (DWORD v : {viewport->X, viewport->Y, viewport->Width, viewport->Height}) Field(v, std::to_string(v));
    Field(FloatBits(viewport->MinZ), FloatText(viewport->MinZ));
    Field(FloatBits(viewport->MaxZ), FloatText(viewport->MaxZ));
    Close();
    return *this;
}

CallScope& CallScope::Matrix(const D3DMATRIX* matrix)
{
    if (!m_on) return *this;
    if (!matrix) return NullStruct();
    Open();
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            Field(FloatBits(matrix->m[row][column]), FloatText(matrix->m[row][column]));
    Close();
    return *this;
}

CallScope& CallScope::PresentParameters(const D3DPRESENT_PARAMETERS* p)
{
    if (!m_on) return *this;
    if (!p) return NullStruct();
    Open();
    auto number = [this](uint64_t v) { Field(v, std::to_string(v)); };
    number(p->BackBufferWidth);
    number(p->BackBufferHeight);
    number(static_cast<uint32_t>(p->BackBufferFormat));
    number(p->BackBufferCount);
    number(static_cast<uint32_t>(p->MultiSampleType));
    number(p->MultiSampleQuality);
    number(static_cast<uint32_t>(p->SwapEffect));
    Field(Address(p->hDeviceWindow), p->hDeviceWindow ? "ptr" : "null");
    number(static_cast<uint32_t>(p->Windowed));
    number(static_cast<uint32_t>(p->EnableAutoDepthStencil));
    number(static_cast<uint32_t>(p->AutoDepthStencilFormat));
    number(p->Flags);
    number(p->FullScreen_RefreshRateInHz);
    number(p->PresentationInterval);
    Close();
    return *this;
}

CallScope& CallScope::Guid(REFIID iid)
{
    if (!m_on) return *this;
    Separator();
    // Only Data1 is kept, written as eight uppercase hex digits after "iid:".
    m_args.push_back(iid.Data1);
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%08" PRIX32, iid.Data1);
    m_text += "iid:";
    m_text += buffer;
    return *this;
}

CallScope& CallScope::Data(const uint8_t* bytes, size_t size)
{
    // The bytes are copied at once, so later writes to the buffer do not change the record.
    if (m_on) m_data.assign(bytes, bytes + size);
    return *this;
}

std::optional<HRESULT> CallScope::FinishIfFaulted(const char* variant)
{
    HRESULT fault = S_OK;
    // The exact qualified name is tried first. The variant is tried only when the plain name has
    // no fault, and each successful TakeFault uses up one fault.
    if (!TakeFault(m_qualified, &fault) && !(variant && TakeFault(variant, &fault))) return std::nullopt;
    return Finish(fault);
}

HRESULT CallScope::Finish(HRESULT result)
{
    // m_finished makes repeated Finish calls record once. When not recording, the result simply
    // passes through.
    if (m_on && !m_finished) {
        m_finished = true;
        m_text += ')';
        D3DStandInCall call;
        call.method = m_qualified;
        call.args = std::move(m_args);
        call.text = std::move(m_text);
        call.result = result;
        call.data = std::move(m_data);
        CallLog& log = TheLog();
        log.calls.push_back(std::move(call));
        // The observer gets a reference into the vector, which stays valid only until a later
        // push_back may reallocate it.
        if (log.observer) log.observer(log.calls.back());
    }
    return result;
}

ULONG CallScope::FinishCount(ULONG count)
{
    // Reference counts are recorded in the HRESULT result field by a cast.
    Finish(static_cast<HRESULT>(count));
    return count;
}

}  // namespace d3d9standin

void D3DStandInRecordCalls(bool on)
{
    // This affects only scopes created afterwards.
    d3d9standin::TheLog().recording = on;
}

void D3DStandInSetCallObserver(std::function<void(const D3DStandInCall&)> observer)
{
    d3d9standin::TheLog().observer = std::move(observer);
}

void D3DStandInClearCalls()
{
    d3d9standin::TheLog().calls.clear();
}

std::vector<D3DStandInCall> D3DStandInCalls()
{
    // Returns a copy, so later calls do not change the caller's vector.
    return d3d9standin::TheLog().calls;
}

std::vector<std::string> D3DStandInCallTexts(const char* prefix)
{
    std::vector<std::string> texts;
    const size_t length = prefix ? std::strlen(prefix) : 0;
    for (const D3DStandInCall& call : d3d9standin::TheLog().calls) {
        // A call matches when either its qualified name or its text starts with the prefix.
        // "IDirect3DDevice9::" selects device calls, and "Lock(" selects locks of both buffer
        // kinds by their text. A null prefix returns every call.
        if (!prefix || call.method.compare(0, length, prefix) == 0 || call.text.compare(0, length, prefix) == 0)
            texts.push_back(call.text);
    }
    return texts;
}
