/*
 * Turns each recorded Direct3D call (method name, raw 64-bit argument slots, result) into ordered
 * JSON for the trace. TraceArguments looks up the method's parameter table with ParamsOf and hands
 * one shared ArgCursor to Argument for each parameter in turn. Argument consumes the slots that
 * parameter's TraceArgKind occupies and decodes them into integers, floats read from their bits,
 * pointers, pointed-to structures, or enumeration names from the lookup tables. Each decoder must
 * take exactly the slots recorded for it, because the next parameter starts where the cursor
 * stops; slots left over are listed as argN. TraceResult reads the method name's suffix to decide
 * whether the result is a reference count, a plain value or an HRESULT named through kResultNames.
 */
#include "host/trace_names.h"

#include "host/trace_parameters.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// One row of a lookup table. Named and ResultName scan the rows in order and take the first row
// whose value matches.
struct EnumName {
    // Compared against only the low 32 bits of a recorded slot, so upper bits of the slot never
    // change which row matches.
    uint32_t value;
    const char* name;
};

// Enumerations of the stand-in's headers, value and name.
const EnumName kPoolNames[] = {
    {static_cast<uint32_t>(D3DPOOL_DEFAULT), "D3DPOOL_DEFAULT"},
    {static_cast<uint32_t>(D3DPOOL_MANAGED), "D3DPOOL_MANAGED"},
    {static_cast<uint32_t>(D3DPOOL_SYSTEMMEM), "D3DPOOL_SYSTEMMEM"},
    {static_cast<uint32_t>(D3DPOOL_SCRATCH), "D3DPOOL_SCRATCH"},
};

// Used for ResourceType arguments and also for the result of any method whose name ends in
// ::GetType.
const EnumName kResourceTypeNames[] = {
    {static_cast<uint32_t>(D3DRTYPE_SURFACE), "D3DRTYPE_SURFACE"},
    {static_cast<uint32_t>(D3DRTYPE_VOLUME), "D3DRTYPE_VOLUME"},
    {static_cast<uint32_t>(D3DRTYPE_TEXTURE), "D3DRTYPE_TEXTURE"},
    {static_cast<uint32_t>(D3DRTYPE_VOLUMETEXTURE), "D3DRTYPE_VOLUMETEXTURE"},
    {static_cast<uint32_t>(D3DRTYPE_CUBETEXTURE), "D3DRTYPE_CUBETEXTURE"},
    {static_cast<uint32_t>(D3DRTYPE_VERTEXBUFFER), "D3DRTYPE_VERTEXBUFFER"},
    {static_cast<uint32_t>(D3DRTYPE_INDEXBUFFER), "D3DRTYPE_INDEXBUFFER"},
};

// Any device type not listed here is still shown, with name "" and its number.
const EnumName kDeviceTypeNames[] = {
    {static_cast<uint32_t>(D3DDEVTYPE_HAL), "D3DDEVTYPE_HAL"},
    {static_cast<uint32_t>(D3DDEVTYPE_REF), "D3DDEVTYPE_REF"},
    {static_cast<uint32_t>(D3DDEVTYPE_SW), "D3DDEVTYPE_SW"},
    {static_cast<uint32_t>(D3DDEVTYPE_NULLREF), "D3DDEVTYPE_NULLREF"},
};

// Only these slots are named; a transform state with any other value gets the empty name and keeps
// its number.
const EnumName kTransformStateNames[] = {
    {static_cast<uint32_t>(D3DTS_VIEW), "D3DTS_VIEW"},
    {static_cast<uint32_t>(D3DTS_PROJECTION), "D3DTS_PROJECTION"},
    {static_cast<uint32_t>(D3DTS_TEXTURE0), "D3DTS_TEXTURE0"},
    {static_cast<uint32_t>(D3DTS_TEXTURE1), "D3DTS_TEXTURE1"},
    {static_cast<uint32_t>(D3DTS_TEXTURE2), "D3DTS_TEXTURE2"},
    {static_cast<uint32_t>(D3DTS_TEXTURE3), "D3DTS_TEXTURE3"},
    {static_cast<uint32_t>(D3DTS_TEXTURE4), "D3DTS_TEXTURE4"},
    {static_cast<uint32_t>(D3DTS_TEXTURE5), "D3DTS_TEXTURE5"},
    {static_cast<uint32_t>(D3DTS_TEXTURE6), "D3DTS_TEXTURE6"},
    {static_cast<uint32_t>(D3DTS_TEXTURE7), "D3DTS_TEXTURE7"},
    {static_cast<uint32_t>(D3DTS_WORLD), "D3DTS_WORLD"},
};

// Names the state argument of render-state calls; the float-valued states among them get a second
// float reading in TraceArguments.
const EnumName kRenderStateNames[] = {
    {static_cast<uint32_t>(D3DRS_ZENABLE), "D3DRS_ZENABLE"},
    {static_cast<uint32_t>(D3DRS_FILLMODE), "D3DRS_FILLMODE"},
    {static_cast<uint32_t>(D3DRS_SHADEMODE), "D3DRS_SHADEMODE"},
    {static_cast<uint32_t>(D3DRS_ZWRITEENABLE), "D3DRS_ZWRITEENABLE"},
    {static_cast<uint32_t>(D3DRS_ALPHATESTENABLE), "D3DRS_ALPHATESTENABLE"},
    {static_cast<uint32_t>(D3DRS_LASTPIXEL), "D3DRS_LASTPIXEL"},
    {static_cast<uint32_t>(D3DRS_SRCBLEND), "D3DRS_SRCBLEND"},
    {static_cast<uint32_t>(D3DRS_DESTBLEND), "D3DRS_DESTBLEND"},
    {static_cast<uint32_t>(D3DRS_CULLMODE), "D3DRS_CULLMODE"},
    {static_cast<uint32_t>(D3DRS_ZFUNC), "D3DRS_ZFUNC"},
    {static_cast<uint32_t>(D3DRS_ALPHAREF), "D3DRS_ALPHAREF"},
    {static_cast<uint32_t>(D3DRS_ALPHAFUNC), "D3DRS_ALPHAFUNC"},
    {static_cast<uint32_t>(D3DRS_DITHERENABLE), "D3DRS_DITHERENABLE"},
    {static_cast<uint32_t>(D3DRS_ALPHABLENDENABLE), "D3DRS_ALPHABLENDENABLE"},
    {static_cast<uint32_t>(D3DRS_FOGENABLE), "D3DRS_FOGENABLE"},
    {static_cast<uint32_t>(D3DRS_SPECULARENABLE), "D3DRS_SPECULARENABLE"},
    {static_cast<uint32_t>(D3DRS_FOGCOLOR), "D3DRS_FOGCOLOR"},
    {static_cast<uint32_t>(D3DRS_FOGTABLEMODE), "D3DRS_FOGTABLEMODE"},
    {static_cast<uint32_t>(D3DRS_FOGSTART), "D3DRS_FOGSTART"},
    {static_cast<uint32_t>(D3DRS_FOGEND), "D3DRS_FOGEND"},
    {static_cast<uint32_t>(D3DRS_FOGDENSITY), "D3DRS_FOGDENSITY"},
    {static_cast<uint32_t>(D3DRS_RANGEFOGENABLE), "D3DRS_RANGEFOGENABLE"},
    {static_cast<uint32_t>(D3DRS_STENCILENABLE), "D3DRS_STENCILENABLE"},
    {static_cast<uint32_t>(D3DRS_STENCILFAIL), "D3DRS_STENCILFAIL"},
    {static_cast<uint32_t>(D3DRS_STENCILZFAIL), "D3DRS_STENCILZFAIL"},
    {static_cast<uint32_t>(D3DRS_STENCILPASS), "D3DRS_STENCILPASS"},
    {static_cast<uint32_t>(D3DRS_STENCILFUNC), "D3DRS_STENCILFUNC"},
    {static_cast<uint32_t>(D3DRS_STENCILREF), "D3DRS_STENCILREF"},
    {static_cast<uint32_t>(D3DRS_STENCILMASK), "D3DRS_STENCILMASK"},
    {static_cast<uint32_t>(D3DRS_STENCILWRITEMASK), "D3DRS_STENCILWRITEMASK"},
    {static_cast<uint32_t>(D3DRS_TEXTUREFACTOR), "D3DRS_TEXTUREFACTOR"},
    {static_cast<uint32_t>(D3DRS_WRAP0), "D3DRS_WRAP0"},
    {static_cast<uint32_t>(D3DRS_WRAP1), "D3DRS_WRAP1"},
    {static_cast<uint32_t>(D3DRS_WRAP2), "D3DRS_WRAP2"},
    {static_cast<uint32_t>(D3DRS_WRAP3), "D3DRS_WRAP3"},
    {static_cast<uint32_t>(D3DRS_WRAP4), "D3DRS_WRAP4"},
    {static_cast<uint32_t>(D3DRS_WRAP5), "D3DRS_WRAP5"},
    {static_cast<uint32_t>(D3DRS_WRAP6), "D3DRS_WRAP6"},
    {static_cast<uint32_t>(D3DRS_WRAP7), "D3DRS_WRAP7"},
    {static_cast<uint32_t>(D3DRS_CLIPPING), "D3DRS_CLIPPING"},
    {static_cast<uint32_t>(D3DRS_LIGHTING), "D3DRS_LIGHTING"},
    {static_cast<uint32_t>(D3DRS_AMBIENT), "D3DRS_AMBIENT"},
    {static_cast<uint32_t>(D3DRS_FOGVERTEXMODE), "D3DRS_FOGVERTEXMODE"},
    {static_cast<uint32_t>(D3DRS_COLORVERTEX), "D3DRS_COLORVERTEX"},
    {static_cast<uint32_t>(D3DRS_LOCALVIEWER), "D3DRS_LOCALVIEWER"},
    {static_cast<uint32_t>(D3DRS_NORMALIZENORMALS), "D3DRS_NORMALIZENORMALS"},
    {static_cast<uint32_t>(D3DRS_DIFFUSEMATERIALSOURCE), "D3DRS_DIFFUSEMATERIALSOURCE"},
    {static_cast<uint32_t>(D3DRS_SPECULARMATERIALSOURCE), "D3DRS_SPECULARMATERIALSOURCE"},
    {static_cast<uint32_t>(D3DRS_AMBIENTMATERIALSOURCE), "D3DRS_AMBIENTMATERIALSOURCE"},
    {static_cast<uint32_t>(D3DRS_EMISSIVEMATERIALSOURCE), "D3DRS_EMISSIVEMATERIALSOURCE"},
    {static_cast<uint32_t>(D3DRS_VERTEXBLEND), "D3DRS_VERTEXBLEND"},
    {static_cast<uint32_t>(D3DRS_CLIPPLANEENABLE), "D3DRS_CLIPPLANEENABLE"},
    {static_cast<uint32_t>(D3DRS_POINTSIZE), "D3DRS_POINTSIZE"},
    {static_cast<uint32_t>(D3DRS_COLORWRITEENABLE), "D3DRS_COLORWRITEENABLE"},
    {static_cast<uint32_t>(D3DRS_BLENDOP), "D3DRS_BLENDOP"},
    {static_cast<uint32_t>(D3DRS_SCISSORTESTENABLE), "D3DRS_SCISSORTESTENABLE"},
    {static_cast<uint32_t>(D3DRS_SLOPESCALEDEPTHBIAS), "D3DRS_SLOPESCALEDEPTHBIAS"},
    {static_cast<uint32_t>(D3DRS_ANTIALIASEDLINEENABLE), "D3DRS_ANTIALIASEDLINEENABLE"},
    {static_cast<uint32_t>(D3DRS_DEPTHBIAS), "D3DRS_DEPTHBIAS"},
    {static_cast<uint32_t>(D3DRS_SRGBWRITEENABLE), "D3DRS_SRGBWRITEENABLE"},
    {static_cast<uint32_t>(D3DRS_SEPARATEALPHABLENDENABLE), "D3DRS_SEPARATEALPHABLENDENABLE"},
    {static_cast<uint32_t>(D3DRS_SRCBLENDALPHA), "D3DRS_SRCBLENDALPHA"},
    {static_cast<uint32_t>(D3DRS_DESTBLENDALPHA), "D3DRS_DESTBLENDALPHA"},
    {static_cast<uint32_t>(D3DRS_BLENDOPALPHA), "D3DRS_BLENDOPALPHA"},
};

// Names the state argument of texture-stage-state calls; the stage number itself is decoded by its
// own parameter kind.
const EnumName kTextureStageStateNames[] = {
    {static_cast<uint32_t>(D3DTSS_COLOROP), "D3DTSS_COLOROP"},
    {static_cast<uint32_t>(D3DTSS_COLORARG1), "D3DTSS_COLORARG1"},
    {static_cast<uint32_t>(D3DTSS_COLORARG2), "D3DTSS_COLORARG2"},
    {static_cast<uint32_t>(D3DTSS_ALPHAOP), "D3DTSS_ALPHAOP"},
    {static_cast<uint32_t>(D3DTSS_ALPHAARG1), "D3DTSS_ALPHAARG1"},
    {static_cast<uint32_t>(D3DTSS_ALPHAARG2), "D3DTSS_ALPHAARG2"},
    {static_cast<uint32_t>(D3DTSS_BUMPENVMAT00), "D3DTSS_BUMPENVMAT00"},
    {static_cast<uint32_t>(D3DTSS_BUMPENVMAT01), "D3DTSS_BUMPENVMAT01"},
    {static_cast<uint32_t>(D3DTSS_BUMPENVMAT10), "D3DTSS_BUMPENVMAT10"},
    {static_cast<uint32_t>(D3DTSS_BUMPENVMAT11), "D3DTSS_BUMPENVMAT11"},
    {static_cast<uint32_t>(D3DTSS_TEXCOORDINDEX), "D3DTSS_TEXCOORDINDEX"},
    {static_cast<uint32_t>(D3DTSS_BUMPENVLSCALE), "D3DTSS_BUMPENVLSCALE"},
    {static_cast<uint32_t>(D3DTSS_BUMPENVLOFFSET), "D3DTSS_BUMPENVLOFFSET"},
    {static_cast<uint32_t>(D3DTSS_TEXTURETRANSFORMFLAGS), "D3DTSS_TEXTURETRANSFORMFLAGS"},
    {static_cast<uint32_t>(D3DTSS_COLORARG0), "D3DTSS_COLORARG0"},
    {static_cast<uint32_t>(D3DTSS_ALPHAARG0), "D3DTSS_ALPHAARG0"},
    {static_cast<uint32_t>(D3DTSS_RESULTARG), "D3DTSS_RESULTARG"},
    {static_cast<uint32_t>(D3DTSS_CONSTANT), "D3DTSS_CONSTANT"},
};

// Names the state argument of sampler-state calls; values outside this list show with an empty
// name.
const EnumName kSamplerStateNames[] = {
    {static_cast<uint32_t>(D3DSAMP_ADDRESSU), "D3DSAMP_ADDRESSU"},
    {static_cast<uint32_t>(D3DSAMP_ADDRESSV), "D3DSAMP_ADDRESSV"},
    {static_cast<uint32_t>(D3DSAMP_ADDRESSW), "D3DSAMP_ADDRESSW"},
    {static_cast<uint32_t>(D3DSAMP_BORDERCOLOR), "D3DSAMP_BORDERCOLOR"},
    {static_cast<uint32_t>(D3DSAMP_MAGFILTER), "D3DSAMP_MAGFILTER"},
    {static_cast<uint32_t>(D3DSAMP_MINFILTER), "D3DSAMP_MINFILTER"},
    {static_cast<uint32_t>(D3DSAMP_MIPFILTER), "D3DSAMP_MIPFILTER"},
    {static_cast<uint32_t>(D3DSAMP_MIPMAPLODBIAS), "D3DSAMP_MIPMAPLODBIAS"},
    {static_cast<uint32_t>(D3DSAMP_MAXMIPLEVEL), "D3DSAMP_MAXMIPLEVEL"},
    {static_cast<uint32_t>(D3DSAMP_MAXANISOTROPY), "D3DSAMP_MAXANISOTROPY"},
    {static_cast<uint32_t>(D3DSAMP_SRGBTEXTURE), "D3DSAMP_SRGBTEXTURE"},
    {static_cast<uint32_t>(D3DSAMP_ELEMENTINDEX), "D3DSAMP_ELEMENTINDEX"},
    {static_cast<uint32_t>(D3DSAMP_DMAPOFFSET), "D3DSAMP_DMAPOFFSET"},
};

// Names the primitive type passed to draw calls; the primitive count that follows is decoded
// separately.
const EnumName kPrimitiveTypeNames[] = {
    {static_cast<uint32_t>(D3DPT_POINTLIST), "D3DPT_POINTLIST"},
    {static_cast<uint32_t>(D3DPT_LINELIST), "D3DPT_LINELIST"},
    {static_cast<uint32_t>(D3DPT_LINESTRIP), "D3DPT_LINESTRIP"},
    {static_cast<uint32_t>(D3DPT_TRIANGLELIST), "D3DPT_TRIANGLELIST"},
    {static_cast<uint32_t>(D3DPT_TRIANGLESTRIP), "D3DPT_TRIANGLESTRIP"},
    {static_cast<uint32_t>(D3DPT_TRIANGLEFAN), "D3DPT_TRIANGLEFAN"},
};

// HRESULTs (S_OK is D3D_OK).
const EnumName kResultNames[] = {
    {static_cast<uint32_t>(D3D_OK), "D3D_OK"},
    {static_cast<uint32_t>(D3DERR_WRONGTEXTUREFORMAT), "D3DERR_WRONGTEXTUREFORMAT"},
    {static_cast<uint32_t>(D3DERR_UNSUPPORTEDCOLOROPERATION), "D3DERR_UNSUPPORTEDCOLOROPERATION"},
    {static_cast<uint32_t>(D3DERR_UNSUPPORTEDCOLORARG), "D3DERR_UNSUPPORTEDCOLORARG"},
    {static_cast<uint32_t>(D3DERR_UNSUPPORTEDALPHAOPERATION), "D3DERR_UNSUPPORTEDALPHAOPERATION"},
    {static_cast<uint32_t>(D3DERR_UNSUPPORTEDALPHAARG), "D3DERR_UNSUPPORTEDALPHAARG"},
    {static_cast<uint32_t>(D3DERR_TOOMANYOPERATIONS), "D3DERR_TOOMANYOPERATIONS"},
    {static_cast<uint32_t>(D3DERR_CONFLICTINGTEXTUREFILTER), "D3DERR_CONFLICTINGTEXTUREFILTER"},
    {static_cast<uint32_t>(D3DERR_UNSUPPORTEDFACTORVALUE), "D3DERR_UNSUPPORTEDFACTORVALUE"},
    {static_cast<uint32_t>(D3DERR_CONFLICTINGRENDERSTATE), "D3DERR_CONFLICTINGRENDERSTATE"},
    {static_cast<uint32_t>(D3DERR_UNSUPPORTEDTEXTUREFILTER), "D3DERR_UNSUPPORTEDTEXTUREFILTER"},
    {static_cast<uint32_t>(D3DERR_CONFLICTINGTEXTUREPALETTE), "D3DERR_CONFLICTINGTEXTUREPALETTE"},
    {static_cast<uint32_t>(D3DERR_DRIVERINTERNALERROR), "D3DERR_DRIVERINTERNALERROR"},
    {static_cast<uint32_t>(D3DERR_NOTFOUND), "D3DERR_NOTFOUND"},
    {static_cast<uint32_t>(D3DERR_MOREDATA), "D3DERR_MOREDATA"},
    {static_cast<uint32_t>(D3DERR_DEVICELOST), "D3DERR_DEVICELOST"},
    {static_cast<uint32_t>(D3DERR_DEVICENOTRESET), "D3DERR_DEVICENOTRESET"},
    {static_cast<uint32_t>(D3DERR_NOTAVAILABLE), "D3DERR_NOTAVAILABLE"},
    {static_cast<uint32_t>(D3DERR_OUTOFVIDEOMEMORY), "D3DERR_OUTOFVIDEOMEMORY"},
    {static_cast<uint32_t>(D3DERR_INVALIDDEVICE), "D3DERR_INVALIDDEVICE"},
    {static_cast<uint32_t>(D3DERR_INVALIDCALL), "D3DERR_INVALIDCALL"},
    {static_cast<uint32_t>(D3DERR_DRIVERINVALIDCALL), "D3DERR_DRIVERINVALIDCALL"},
    {static_cast<uint32_t>(D3DERR_WASSTILLDRAWING), "D3DERR_WASSTILLDRAWING"},
    {static_cast<uint32_t>(S_FALSE), "S_FALSE"},
    {static_cast<uint32_t>(E_NOTIMPL), "E_NOTIMPL"},
    {static_cast<uint32_t>(E_NOINTERFACE), "E_NOINTERFACE"},
    {static_cast<uint32_t>(E_POINTER), "E_POINTER"},
    {static_cast<uint32_t>(E_FAIL), "E_FAIL"},
    {static_cast<uint32_t>(E_OUTOFMEMORY), "E_OUTOFMEMORY"},
    {static_cast<uint32_t>(E_INVALIDARG), "E_INVALIDARG"},
};

using K = TraceArgKind;

// Scans the table linearly. For example, a slot holding D3DPOOL_MANAGED gives
// {"name":"D3DPOOL_MANAGED","value":n}. The match uses the low 32 bits, but "value" keeps the full
// 64-bit slot.
template <size_t N>
nlohmann::ordered_json Named(const EnumName (&table)[N], uint64_t value)
{
    for (const EnumName& entry : table)
        if (entry.value == static_cast<uint32_t>(value)) return {{"name", entry.name}, {"value", value}};
    // An unknown value keeps the same object shape with an empty name, so readers of the trace
    // never have to test for a missing key.
    return {{"name", ""}, {"value", value}};
}

// Formats by the stand-in's table of format names. The trace names the
// values of D3DFORMAT only; the texture library's own FourCC codes are shown
// by value.
nlohmann::ordered_json NamedFormat(uint64_t value)
{
    const uint32_t code = static_cast<uint32_t>(value);
    // A code with the top bit set is never passed to D3DStandInFormatName, and it gets name "".
    const char* name = code <= 0x7FFFFFFFu ? D3DStandInFormatName(static_cast<D3DFORMAT>(code)) : nullptr;
    // A name counts only when it starts with D3DFMT_. Any other name the lookup returns, for
    // instance for a FourCC code, is replaced by "", and the number is kept.
    const bool direct3d = name != nullptr && std::strncmp(name, "D3DFMT_", 7) == 0;
    return {{"name", direct3d ? name : ""}, {"value", value}};
}

std::string HexText(uint64_t value)
{
    char text[24];
    // Prints uppercase hex with no padding, so 255 becomes "0xFF". The 24-byte buffer holds "0x",
    // up to 16 digits and the terminator.
    std::snprintf(text, sizeof(text), "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// Reads the slot's low 32 bits as an IEEE float, so 0x3F800000 gives 1.0. Copying the bytes is the
// defined way to reinterpret bits in C++. NaN and infinities come out as strings through
// JsonDouble.
nlohmann::ordered_json FloatOf(uint64_t bits)
{
    const uint32_t word = static_cast<uint32_t>(bits);
    float value = 0;
    std::memcpy(&value, &word, sizeof(value));
    return JsonDouble(value);
}

int64_t SignedOf(uint64_t value)
{
    // Sign-extends the low 32 bits: 0xFFFFFFFF gives -1, and 0x7FFFFFFF stays 2147483647.
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// Reads the recorded args in order; past the end it yields 0.
class ArgCursor {
public:
    // Holds a reference, so the vector must outlive the cursor. TraceArguments passes call.args,
    // which lives for the whole call to TraceArguments.
    explicit ArgCursor(const std::vector<uint64_t>& args) : m_args(args) {}
    // Returning 0 past the end makes a short recording decode as zeros and null pointers instead
    // of indexing beyond the vector.
    uint64_t Next() { return m_at < m_args.size() ? m_args[m_at++] : 0; }
    bool Done() const { return m_at >= m_args.size(); }
    // TraceArguments reads this before each parameter to find that parameter's first raw slot.
    size_t Position() const { return m_at; }

private:
    const std::vector<uint64_t>& m_args;
    size_t m_at = 0;
};

// A structure passed by pointer: null, or an object of the named fields.
nlohmann::ordered_json Struct(ArgCursor& args, std::initializer_list<std::pair<const char*, TraceArgKind>> fields)
{
    // The first slot is the pointer itself. When it is 0, no field slots are read, and the next
    // parameter starts at the very next slot.
    if (args.Next() == 0) return nullptr;
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    // Each field takes exactly one slot, in the listed order. K::Unsigned, and any kind without a
    // case here, falls to the default and keeps the raw number.
    for (const auto& field : fields) {
        const uint64_t raw = args.Next();
        switch (field.second) {
        case K::Signed: object[field.first] = SignedOf(raw); break;
        case K::Float: object[field.first] = FloatOf(raw); break;
        case K::Pointer:
            // A zero pointer field becomes JSON null rather than "0x0", matching how top-level
            // pointers are shown.
            object[field.first] = raw ? nlohmann::ordered_json(HexText(raw)) : nlohmann::ordered_json(nullptr);
            break;
        case K::Format: object[field.first] = NamedFormat(raw); break;
        case K::Hex: object[field.first] = HexText(raw); break;
        default: object[field.first] = raw; break;
        }
    }
    return object;
}

// Decodes one parameter and advances the cursor by the slots its kind occupies: one for scalars
// and enumerations, one plus one per field for structures, one plus 16 for a matrix, and one plus
// four per rectangle. previous is the first raw slot of the preceding parameter and is used only
// as the rectangle count.
nlohmann::ordered_json Argument(ArgCursor& args, TraceArgKind kind, uint64_t previous)
{
    switch (kind) {
    case K::Unsigned: return args.Next();
    case K::Signed: return SignedOf(args.Next());
    case K::Hex: return HexText(args.Next());
    case K::Float: return FloatOf(args.Next());
    case K::Pointer: {
        const uint64_t raw = args.Next();
        return raw ? nlohmann::ordered_json(HexText(raw)) : nlohmann::ordered_json(nullptr);
    }
    case K::Rect:
        return Struct(args, {{"left", K::Signed}, {"top", K::Signed}, {"right", K::Signed}, {"bottom", K::Signed}});
    case K::Point: return Struct(args, {{"x", K::Signed}, {"y", K::Signed}});
    case K::Rects: {
        if (args.Next() == 0) return nullptr;
        nlohmann::ordered_json rects = nlohmann::ordered_json::array();
        // Reads at most previous rectangles and stops once the slots run out. For a call recorded
        // as Count=2 followed by a non-null pointer, it reads two objects of x1,y1,x2,y2, eight
        // slots in all. A partial last rectangle is filled with zeros by Next.
        for (uint64_t i = 0; i < previous && !args.Done(); ++i) {
            nlohmann::ordered_json rect;
            for (const char* field : {"x1", "y1", "x2", "y2"}) rect[field] = SignedOf(args.Next());
            rects.push_back(rect);
        }
        return rects;
    }
    case K::Viewport:
        return Struct(args, {{"X", K::Unsigned},
                             {"Y", K::Unsigned},
                             {"Width", K::Unsigned},
                             {"Height", K::Unsigned},
                             {"MinZ", K::Float},
                             {"MaxZ", K::Float}});
    // A non-null pointer is followed by sixteen floats, read row by row into four arrays of four.
    // A null pointer consumes only its own slot.
    case K::Matrix: {
        if (args.Next() == 0) return nullptr;
        nlohmann::ordered_json rows = nlohmann::ordered_json::array();
        for (int row = 0; row < 4; ++row) {
            nlohmann::ordered_json values = nlohmann::ordered_json::array();
            for (int column = 0; column < 4; ++column) values.push_back(FloatOf(args.Next()));
            rows.push_back(values);
        }
        return rows;
    }
    // A non-null pointer is followed by fourteen slots in field order. The two format fields go
    // through NamedFormat, and Flags and PresentationInterval print as hex.
    case K::PresentParameters:
        return Struct(args, {{"BackBufferWidth", K::Unsigned},
                             {"BackBufferHeight", K::Unsigned},
                             {"BackBufferFormat", K::Format},
                             {"BackBufferCount", K::Unsigned},
                             {"MultiSampleType", K::Unsigned},
                             {"MultiSampleQuality", K::Unsigned},
                             {"SwapEffect", K::Unsigned},
                             {"hDeviceWindow", K::Pointer},
                             {"Windowed", K::Unsigned},
                             {"EnableAutoDepthStencil", K::Unsigned},
                             {"AutoDepthStencilFormat", K::Format},
                             {"Flags", K::Hex},
                             {"FullScreen_RefreshRateInHz", K::Unsigned},
                             {"PresentationInterval", K::Hex}});
    case K::Guid: {
        char text[16];
        // Only one slot is recorded for an interface id. Its low 32 bits print as eight uppercase
        // hex digits, so 0x1234 gives "iid:00001234". The cast keeps the text at eight digits,
        // which fits the 16-byte buffer.
        std::snprintf(text, sizeof(text), "%08X", static_cast<unsigned>(args.Next()));
        return std::string("iid:") + text;
    }
    case K::Format: return NamedFormat(args.Next());
    case K::Pool: return Named(kPoolNames, args.Next());
    case K::ResourceType: return Named(kResourceTypeNames, args.Next());
    case K::DeviceType: return Named(kDeviceTypeNames, args.Next());
    case K::TransformState: return Named(kTransformStateNames, args.Next());
    case K::RenderState: return Named(kRenderStateNames, args.Next());
    case K::TextureStageState: return Named(kTextureStageStateNames, args.Next());
    case K::SamplerState: return Named(kSamplerStateNames, args.Next());
    case K::PrimitiveType: return Named(kPrimitiveTypeNames, args.Next());
    }
    // A kind with no case above still consumes one slot and shows it raw, which keeps later
    // parameters on their own slots.
    return args.Next();
}

// TraceResult classifies methods by suffix, so "IDirect3DTexture9::Release" matches "::Release".
// Checking the size first keeps the subtraction from wrapping when the text is shorter than the
// suffix.
bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

}  // namespace

nlohmann::ordered_json JsonDouble(double value)
{
    // JSON numbers cannot hold NaN or infinities, so those values are written as strings, and
    // finite values stay numbers.
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    return value;
}

nlohmann::ordered_json TraceArguments(const D3DStandInCall& call)
{
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    ArgCursor args(call.args);
    // This is null for a method without a parameter table. In that case no named keys are made,
    // and every slot falls through to the argN loop below.
    const std::vector<TraceParam>* params = ParamsOf(call.method);
    uint64_t previous = 0;
    if (params) {
        for (const TraceParam& param : *params) {
            const size_t before = args.Position();
            object[param.name] = Argument(args, param.kind, previous);
            // previous holds the raw first slot of the parameter just decoded, not its JSON, so a
            // count stays a plain number. Reading call.args directly gives 0 when the parameter
            // began past the end.
            previous = before < call.args.size() ? call.args[before] : 0;
        }
    }
    // Render states whose value is a float's bits show the float too.
    if (call.method == "IDirect3DDevice9::SetRenderState" && call.args.size() == 2) {
        static const uint32_t kFloatStates[] = {D3DRS_FOGSTART,  D3DRS_FOGEND,    D3DRS_FOGDENSITY,
                                                D3DRS_POINTSIZE, D3DRS_DEPTHBIAS, D3DRS_SLOPESCALEDEPTHBIAS};
        for (uint32_t state : kFloatStates)
            if (call.args[0] == state) object["Value"] = {{"value", call.args[1]}, {"float", FloatOf(call.args[1])}};
    }
    // Anything the table does not name is still shown.
    for (int i = 0; !args.Done(); ++i) object["arg" + std::to_string(i)] = args.Next();
    return object;
}

// The checks run in order on the method name's suffix, and the first match decides the result's
// shape. Every other method is treated as returning an HRESULT.
nlohmann::ordered_json TraceResult(const D3DStandInCall& call)
{
    // The count is cut to 32 bits, the width of the reference counts AddRef and Release return.
    if (EndsWith(call.method, "::AddRef") || EndsWith(call.method, "::Release"))
        return {{"refCount", static_cast<uint32_t>(call.result)}};
    // Methods that return a value rather than an HRESULT.
    if (EndsWith(call.method, "::GetType")) return Named(kResourceTypeNames, static_cast<uint32_t>(call.result));
    if (EndsWith(call.method, "::GetLevelCount") || EndsWith(call.method, "::GetAdapterCount"))
        return {{"value", static_cast<uint32_t>(call.result)}};
    // An HRESULT keeps its number alongside the name. An unknown code still appears, with name "".
    return {{"name", ResultName(call.result)}, {"value", static_cast<int64_t>(call.result)}};
}

std::string ResultName(HRESULT result)
{
    // D3D_OK is answered before the table scan; it is also the table's first row.
    if (result == D3D_OK) return "D3D_OK";
    // S_FALSE and the general E_ codes share the table with the D3DERR codes, so they get names
    // too. Any other result gives "".
    for (const EnumName& entry : kResultNames)
        if (entry.value == static_cast<uint32_t>(result)) return entry.name;
    return "";
}
