#include "platform/d3d9/pipeline/rasterizer.h"

#include "platform/d3d9/pipeline/fixed_point.h"
#include "platform/d3d9/pipeline/pixel_pipeline.h"
#include "platform/d3d9/pipeline/texture_sampling.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace d3d9standin {
namespace {

// Pixels at or beyond this distance from the origin are never inside a
// plane; geometry reaching further is clipped to it first, which keeps the
// 28.4 edge functions far from overflow.
constexpr float kGuardBand = 32768.0f;

// Half-open rectangle of pixels that may be written.
struct ClipRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
    bool Contains(int64_t x, int64_t y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

ClipRect ComputeClip(const RasterState& state, const PixelPlane& color, const PixelPlane* depth)
{
    ClipRect clip;
    const int64_t vx = state.viewportX, vy = state.viewportY;
    clip.x0 = int(std::max<int64_t>(vx, 0));
    clip.y0 = int(std::max<int64_t>(vy, 0));
    int64_t x1 = std::min<int64_t>(vx + std::max(state.viewportWidth, 0), color.width);
    int64_t y1 = std::min<int64_t>(vy + std::max(state.viewportHeight, 0), color.height);
    if (depth != nullptr) {
        x1 = std::min<int64_t>(x1, depth->width);
        y1 = std::min<int64_t>(y1, depth->height);
    }
    x1 = std::min<int64_t>(x1, int64_t(kGuardBand) - 1);
    y1 = std::min<int64_t>(y1, int64_t(kGuardBand) - 1);
    clip.x1 = int(std::max<int64_t>(x1, clip.x0));
    clip.y1 = int(std::max<int64_t>(y1, clip.y0));
    return clip;
}

// The interpolated attributes of a vertex: rhw, z, then u, v and the eight
// colour channels pre-multiplied by rhw so that dividing by the interpolated
// rhw gives perspective-correct values.
enum Attr : int {
    kQ = 0,
    kZ = 1,
    kU = 2,
    kV = 3,
    kDiffuse = 4,   // r, g, b, a
    kSpecular = 8,  // r, g, b, fog
    kAttrCount = 12,
};
using Attributes = std::array<float, kAttrCount>;

// A vertex whose rhw is not a positive finite number has no usable
// perspective; it is drawn with rhw 1.
float SaneRhw(float rhw)
{
    return std::isfinite(rhw) && rhw > 0.0f ? rhw : 1.0f;
}

Attributes VertexAttributes(const RasterVertex& v)
{
    const float q = SaneRhw(v.rhw);
    Attributes a;
    a[kQ] = q;
    a[kZ] = v.z;
    a[kU] = v.u * q;
    a[kV] = v.v * q;
    for (int c = 0; c < 4; ++c) {
        const int shift = c == 3 ? 24 : 16 - 8 * c;  // r, g, b, a
        a[kDiffuse + c] = float((v.diffuse >> shift) & 255) * q;
        a[kSpecular + c] = float((v.specular >> shift) & 255) * q;
    }
    return a;
}

// Rounds a colour channel to 0..255; NaN gives 0 (std::max keeps its first
// argument when the comparison fails).
inline int32_t ToChannel(float value)
{
    return int32_t(std::min(std::max(0.0f, value), 255.0f) + 0.5f);
}

float SafeReciprocal(float q)
{
    return q > 1e-30f ? 1.0f / q : 1e30f;
}

// Everything the per-pixel path needs from the draw, built once.
struct DrawContext {
    DrawContext(const PixelPipeline& pipelineIn, PixelPlane& colorIn, PixelPlane* depthIn, ClipRect clipIn)
        : pipeline(pipelineIn), color(colorIn), depth(depthIn), clip(clipIn)
    {}

    const PixelPipeline& pipeline;
    PixelPlane& color;
    PixelPlane* depth;  // null: no depth buffer
    ClipRect clip;
    bool flat = false;
    bool needsSpecular = true;
    Rgba flatDiffuse, flatSpecular;
    float texWidth = 0, texHeight = 0;  // level 0 size, for the mip level
};

// Turns interpolated attributes into a fragment and shades it.
[[gnu::always_inline]] inline bool ShadeAt(const DrawContext& ctx, const float* a, const float* lodGradients, int x,
                                           int y)
{
    Fragment f;
    const float w = SafeReciprocal(a[kQ]);
    f.w = w;
    f.z = a[kZ];
    f.u = a[kU] * w;
    f.v = a[kV] * w;
    if (ctx.flat) {
        f.diffuse = ctx.flatDiffuse;
        f.specular = ctx.flatSpecular;
        if (ctx.needsSpecular) f.specular.a = ToChannel(a[kSpecular + 3] * w);  // fog stays interpolated
    } else {
        f.diffuse = Rgba{ToChannel(a[kDiffuse] * w), ToChannel(a[kDiffuse + 1] * w), ToChannel(a[kDiffuse + 2] * w),
                         ToChannel(a[kDiffuse + 3] * w)};
        if (ctx.needsSpecular) {
            f.specular = Rgba{ToChannel(a[kSpecular] * w), ToChannel(a[kSpecular + 1] * w),
                              ToChannel(a[kSpecular + 2] * w), ToChannel(a[kSpecular + 3] * w)};
        }
    }
    if (lodGradients != nullptr) {
        // d(U/Q) = (dU - u dQ) / Q, per screen axis, scaled to level-0 texels.
        const float dudx = (lodGradients[0] - f.u * lodGradients[4]) * w * ctx.texWidth;
        const float dvdx = (lodGradients[1] - f.v * lodGradients[4]) * w * ctx.texHeight;
        const float dudy = (lodGradients[2] - f.u * lodGradients[5]) * w * ctx.texWidth;
        const float dvdy = (lodGradients[3] - f.v * lodGradients[5]) * w * ctx.texHeight;
        const float rho2 = std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy);
        f.lod = rho2 > 0.0f ? 0.5f * std::log2(rho2) : -100.0f;
    }
    uint32_t* colorPixel = ctx.color.pixels + int64_t(y) * ctx.color.pitchPixels + x;
    uint32_t* depthPixel = ctx.depth != nullptr ? ctx.depth->pixels + int64_t(y) * ctx.depth->pitchPixels + x : nullptr;
    return ctx.pipeline.Shade(f, colorPixel, depthPixel);
}

// Attribute planes a(x, y) = c + dx * x + dy * y of one triangle.
struct Planes {
    std::array<double, kAttrCount> c, dx, dy;
};

bool SetupPlanes(const RasterVertex* v, const Attributes* attrs, Planes& planes)
{
    const double x0 = v[0].x, y0 = v[0].y;
    const double ex1 = double(v[1].x) - x0, ey1 = double(v[1].y) - y0;
    const double ex2 = double(v[2].x) - x0, ey2 = double(v[2].y) - y0;
    const double det = ex1 * ey2 - ex2 * ey1;
    if (det == 0.0 || !std::isfinite(det)) return false;
    const double inv = 1.0 / det;
    for (int i = 0; i < kAttrCount; ++i) {
        const double a0 = attrs[0][i];
        const double d1 = double(attrs[1][i]) - a0, d2 = double(attrs[2][i]) - a0;
        planes.dx[i] = (d1 * ey2 - d2 * ey1) * inv;
        planes.dy[i] = (d2 * ex1 - d1 * ex2) * inv;
        planes.c[i] = a0 - planes.dx[i] * x0 - planes.dy[i] * y0;
    }
    return true;
}

struct Point {
    double x, y;
};

// Clips a polygon to |x| <= kGuardBand and |y| <= kGuardBand. The crossing of
// an edge is computed from its endpoints in a fixed order, so that two
// triangles sharing the edge get the same point.
int ClipToGuardBand(const Point* in, int count, Point* out)
{
    Point bufferA[9], bufferB[9];
    const Point* src = in;
    int srcCount = count;
    Point* dst = bufferA;
    for (int plane = 0; plane < 4; ++plane) {
        const int axis = plane / 2;                  // 0: x, 1: y
        const double sign = plane % 2 ? -1.0 : 1.0;  // keep sign * coord <= guard
        auto inside = [&](const Point& p) { return sign * (axis ? p.y : p.x) <= kGuardBand; };
        int dstCount = 0;
        for (int i = 0; i < srcCount; ++i) {
            const Point& p = src[i];
            const Point& q = src[(i + 1) % srcCount];
            const bool pIn = inside(p), qIn = inside(q);
            if (pIn) dst[dstCount++] = p;
            if (pIn != qIn) {
                const bool ordered = p.x < q.x || (p.x == q.x && p.y < q.y);
                const Point& a = ordered ? p : q;
                const Point& b = ordered ? q : p;
                const double ca = axis ? a.y : a.x, cb = axis ? b.y : b.x;
                const double boundary = sign * kGuardBand;
                const double t = (boundary - ca) / (cb - ca);
                // The crossing lies on the plane exactly; only the other
                // coordinate is interpolated.
                const Point crossing =
                    axis ? Point{a.x + (b.x - a.x) * t, boundary} : Point{boundary, a.y + (b.y - a.y) * t};
                dst[dstCount++] = crossing;
            }
        }
        src = dst;
        srcCount = dstCount;
        dst = dst == bufferA ? bufferB : bufferA;
        if (srcCount == 0) break;
    }
    std::copy(src, src + srcCount, out);
    return srcCount;
}

int64_t CeilDiv(int64_t num, int64_t den)
{
    return num >= 0 ? (num + den - 1) / den : -((-num) / den);
}

// Covers one triangle (already inside the guard band) with the top-left rule
// and shades its pixels from the planes of the primitive it belongs to.
uint64_t CoverTriangle(const DrawContext& ctx, const Planes& planes, const float* lodGradients, Point p0, Point p1,
                       Point p2)
{
    int64_t x[3] = {SnapToFixed(float(p0.x)), SnapToFixed(float(p1.x)), SnapToFixed(float(p2.x))};
    int64_t y[3] = {SnapToFixed(float(p0.y)), SnapToFixed(float(p1.y)), SnapToFixed(float(p2.y))};
    const int64_t area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
    if (area == 0) return 0;
    if (area < 0) {
        std::swap(x[1], x[2]);
        std::swap(y[1], y[2]);
    }
    const int64_t minX = std::max<int64_t>(CeilDiv(std::min({x[0], x[1], x[2]}), kSubPixelScale), ctx.clip.x0);
    const int64_t maxX = std::min<int64_t>(std::max({x[0], x[1], x[2]}) >> kSubPixelBits, ctx.clip.x1 - 1);
    const int64_t minY = std::max<int64_t>(CeilDiv(std::min({y[0], y[1], y[2]}), kSubPixelScale), ctx.clip.y0);
    const int64_t maxY = std::min<int64_t>(std::max({y[0], y[1], y[2]}) >> kSubPixelBits, ctx.clip.y1 - 1);
    if (minX > maxX || minY > maxY) return 0;

    // Edge i runs from vertex i to vertex i + 1; its function at a pixel
    // centre is positive inside. rowValue is the biased value at (minX, y).
    int64_t rowValue[3], stepX[3], stepY[3];
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        const int64_t dx = x[j] - x[i], dy = y[j] - y[i];
        stepX[i] = -dy * kSubPixelScale;
        stepY[i] = dx * kSubPixelScale;
        rowValue[i] = dx * (minY * kSubPixelScale - y[i]) - dy * (minX * kSubPixelScale - x[i]) + TopLeftBias(dx, dy);
    }

    const int64_t spanWidth = maxX - minX + 1;
    uint64_t written = 0;
    float a[kAttrCount];
    float step[kAttrCount];
    for (int i = 0; i < kAttrCount; ++i) step[i] = float(planes.dx[i]);
    for (int64_t py = minY; py <= maxY; ++py) {
        int64_t kMin = 0, kMax = spanWidth - 1;
        bool empty = false;
        for (int i = 0; i < 3 && !empty; ++i) {
            const int64_t e = rowValue[i], s = stepX[i];
            if (s == 0) {
                empty = e < 0;
            } else if (s > 0) {
                if (e < 0) kMin = std::max(kMin, CeilDiv(-e, s));
            } else if (e < 0) {
                empty = true;
            } else {
                kMax = std::min(kMax, e / -s);
            }
        }
        for (int i = 0; i < 3; ++i) rowValue[i] += stepY[i];
        if (empty || kMin > kMax) continue;
        const int64_t startX = minX + kMin;
        for (int i = 0; i < kAttrCount; ++i) {
            a[i] = float(planes.c[i] + planes.dx[i] * double(startX) + planes.dy[i] * double(py));
        }
        for (int64_t px = startX; px <= minX + kMax; ++px) {
            written += ShadeAt(ctx, a, lodGradients, int(px), int(py)) ? 1 : 0;
            for (int i = 0; i < kAttrCount; ++i) a[i] += step[i];
        }
    }
    return written;
}

bool FiniteXY(const RasterVertex& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

bool InsideGuardBand(const RasterVertex& v)
{
    return std::fabs(v.x) < kGuardBand && std::fabs(v.y) < kGuardBand;
}

// Returns true when the triangle is culled. Clockwise means clockwise as
// seen on screen (y down).
bool Culled(uint32_t cullMode, const RasterVertex* v)
{
    if (cullMode != D3DCULL_CW && cullMode != D3DCULL_CCW) return false;
    const double area =
        (double(v[1].x) - v[0].x) * (double(v[2].y) - v[0].y) - (double(v[1].y) - v[0].y) * (double(v[2].x) - v[0].x);
    const bool clockwise = area > 0.0;
    return cullMode == D3DCULL_CW ? clockwise : !clockwise;
}

uint64_t DrawTriangle(const DrawContext& ctx, const RasterVertex* v)
{
    if (!FiniteXY(v[0]) || !FiniteXY(v[1]) || !FiniteXY(v[2])) return 0;
    Attributes attrs[3] = {VertexAttributes(v[0]), VertexAttributes(v[1]), VertexAttributes(v[2])};
    Planes planes;
    if (!SetupPlanes(v, attrs, planes)) return 0;
    float gradients[6];
    const float* lodGradients = nullptr;
    if (ctx.pipeline.NeedsLod()) {
        gradients[0] = float(planes.dx[kU]), gradients[1] = float(planes.dx[kV]);
        gradients[2] = float(planes.dy[kU]), gradients[3] = float(planes.dy[kV]);
        gradients[4] = float(planes.dx[kQ]), gradients[5] = float(planes.dy[kQ]);
        lodGradients = gradients;
    }
    const Point corners[3] = {{v[0].x, v[0].y}, {v[1].x, v[1].y}, {v[2].x, v[2].y}};
    if (InsideGuardBand(v[0]) && InsideGuardBand(v[1]) && InsideGuardBand(v[2])) {
        return CoverTriangle(ctx, planes, lodGradients, corners[0], corners[1], corners[2]);
    }
    // A triangle reaching beyond the guard band is cut to it and drawn as a
    // fan; the fan's inner edges are shared, so the fill rule covers each
    // pixel once.
    Point polygon[9];
    const int count = ClipToGuardBand(corners, 3, polygon);
    uint64_t written = 0;
    for (int i = 1; i + 1 < count; ++i) {
        written += CoverTriangle(ctx, planes, lodGradients, polygon[0], polygon[i], polygon[i + 1]);
    }
    return written;
}

bool PlaneUsable(const PixelPlane& plane)
{
    return plane.pixels != nullptr && plane.width > 0 && plane.height > 0 && plane.pitchPixels >= plane.width;
}

// Nearest pixel of a coordinate; coordinates far beyond any plane are pulled
// in first so that the conversion is defined.
int64_t RoundToPixel(double value)
{
    constexpr double kLimit = 1e12;
    return int64_t(std::floor(std::clamp(value, -kLimit, kLimit) + 0.5));
}

}  // namespace

uint64_t DrawTriangleList(const RasterState& state, PixelPlane& color, PixelPlane& depth, const RasterVertex* vertices,
                          int triangleCount)
{
    if (vertices == nullptr || triangleCount <= 0 || !PlaneUsable(color)) return 0;
    const TextureSampler sampler(state.texture, state);
    const PixelPipeline pipeline(state, sampler);
    PixelPlane* depthPlane = pipeline.DepthUsed() && PlaneUsable(depth) ? &depth : nullptr;
    DrawContext ctx(pipeline, color, depthPlane, ComputeClip(state, color, depthPlane));
    if (ctx.clip.Empty()) return 0;
    ctx.flat = state.shadeMode == D3DSHADE_FLAT;
    ctx.needsSpecular = pipeline.NeedsSpecular();
    ctx.texWidth = float(sampler.Level0Width());
    ctx.texHeight = float(sampler.Level0Height());
    uint64_t written = 0;
    for (int t = 0; t < triangleCount; ++t) {
        const RasterVertex* v = vertices + 3 * int64_t(t);
        if (Culled(state.cullMode, v)) continue;
        if (ctx.flat) {
            ctx.flatDiffuse = UnpackColor(v[0].diffuse);
            ctx.flatSpecular = UnpackColor(v[0].specular);
        }
        written += DrawTriangle(ctx, v);
    }
    return written;
}

// Each segment covers the pixels whose major-axis centre lies from its start
// (inclusive) to its end (exclusive), one pixel per column (or row); the end
// of the strip is added once at the end, unless the strip closes on its
// first pixel.
uint64_t DrawLineStrip(const RasterState& state, PixelPlane& color, PixelPlane& depth, const RasterVertex* vertices,
                       int lineCount)
{
    if (vertices == nullptr || lineCount <= 0 || !PlaneUsable(color)) return 0;
    const TextureSampler sampler(state.texture, state);
    const PixelPipeline pipeline(state, sampler);
    PixelPlane* depthPlane = pipeline.DepthUsed() && PlaneUsable(depth) ? &depth : nullptr;
    DrawContext ctx(pipeline, color, depthPlane, ComputeClip(state, color, depthPlane));
    if (ctx.clip.Empty()) return 0;
    ctx.flat = state.shadeMode == D3DSHADE_FLAT;
    ctx.needsSpecular = pipeline.NeedsSpecular();

    uint64_t written = 0;
    bool firstSet = false;
    int64_t firstX = 0, firstY = 0;
    float a[kAttrCount];
    auto plot = [&](int64_t x, int64_t y, const Attributes& from, const Attributes& to, float t) {
        if (!ctx.clip.Contains(x, y)) return;
        for (int i = 0; i < kAttrCount; ++i) a[i] = from[i] + (to[i] - from[i]) * t;
        written += ShadeAt(ctx, a, nullptr, int(x), int(y)) ? 1 : 0;
    };

    for (int s = 0; s < lineCount; ++s) {
        const RasterVertex& p = vertices[s];
        const RasterVertex& q = vertices[s + 1];
        if (!FiniteXY(p) || !FiniteXY(q)) continue;
        if (ctx.flat) {
            ctx.flatDiffuse = UnpackColor(p.diffuse);
            ctx.flatSpecular = UnpackColor(p.specular);
        }
        const Attributes from = VertexAttributes(p), to = VertexAttributes(q);
        const double dx = double(q.x) - p.x, dy = double(q.y) - p.y;
        const bool xMajor = std::fabs(dx) >= std::fabs(dy);
        const double major0 = xMajor ? p.x : p.y, majorDelta = xMajor ? dx : dy;
        const double minor0 = xMajor ? p.y : p.x, minorDelta = xMajor ? dy : dx;
        if (majorDelta == 0.0) continue;
        // Ends beyond the guard band are pulled onto it: the columns (rows)
        // cut off lie outside every plane.
        const int64_t c0 = RoundToPixel(std::clamp(major0, -double(kGuardBand), double(kGuardBand)));
        const int64_t c1 = RoundToPixel(std::clamp(major0 + majorDelta, -double(kGuardBand), double(kGuardBand)));
        const int64_t dir = c1 >= c0 ? 1 : -1;
        // Position along the segment of major coordinate c, and the minor
        // coordinate's pixel there.
        auto paramAt = [&](int64_t c) { return std::clamp((double(c) - major0) / majorDelta, 0.0, 1.0); };
        auto minorAt = [&](double t) { return RoundToPixel(minor0 + minorDelta * t); };
        if (!firstSet && c0 != c1) {
            // Remember where the strip starts even when that pixel is clipped.
            firstSet = true;
            const int64_t m = minorAt(paramAt(c0));
            firstX = xMajor ? c0 : m;
            firstY = xMajor ? m : c0;
        }
        // Only the columns (rows) inside the clip rectangle are walked.
        const int64_t lo = xMajor ? ctx.clip.x0 : ctx.clip.y0;
        const int64_t hi = (xMajor ? ctx.clip.x1 : ctx.clip.y1) - 1;
        int64_t first = 0, last = (c1 - c0) * dir - 1;  // steps along the segment, end excluded
        if (dir > 0) {
            first = std::max<int64_t>(first, lo - c0);
            last = std::min<int64_t>(last, hi - c0);
        } else {
            first = std::max<int64_t>(first, c0 - hi);
            last = std::min<int64_t>(last, c0 - lo);
        }
        for (int64_t k = first; k <= last; ++k) {
            const int64_t c = c0 + k * dir;
            const double t = paramAt(c);
            const int64_t m = minorAt(t);
            plot(xMajor ? c : m, xMajor ? m : c, from, to, float(t));
        }
    }

    // The strip's last vertex.
    const RasterVertex& end = vertices[lineCount];
    if (FiniteXY(end) && std::fabs(end.x) < kGuardBand && std::fabs(end.y) < kGuardBand) {
        const int64_t ex = RoundToPixel(end.x), ey = RoundToPixel(end.y);
        if (!(firstSet && ex == firstX && ey == firstY)) {
            const Attributes attrs = VertexAttributes(end);
            if (ctx.flat) {
                ctx.flatDiffuse = UnpackColor(vertices[lineCount - 1].diffuse);
                ctx.flatSpecular = UnpackColor(vertices[lineCount - 1].specular);
            }
            plot(ex, ey, attrs, attrs, 0.0f);
        }
    }
    return written;
}

void StretchCopy(const PixelPlane& from, const RECT& src, PixelPlane& to, const RECT& dst)
{
    if (!PlaneUsable(from) || !PlaneUsable(to)) return;
    const int64_t srcW = int64_t(src.right) - src.left, srcH = int64_t(src.bottom) - src.top;
    const int64_t dstW = int64_t(dst.right) - dst.left, dstH = int64_t(dst.bottom) - dst.top;
    if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0) return;
    // No plane comes near 2^30 pixels; refusing larger rectangles keeps the
    // mapping's products within 64 bits.
    constexpr int64_t kMaxExtent = int64_t(1) << 30;
    if (srcW > kMaxExtent || srcH > kMaxExtent || dstW > kMaxExtent || dstH > kMaxExtent) return;
    // The mapping is fixed by the whole rectangles; clipping only drops
    // destination pixels outside `to` and those whose source lies outside
    // `from`, so a partly clipped copy is not distorted.
    const int64_t x0 = std::max<int64_t>(dst.left, 0), x1 = std::min<int64_t>(dst.right, to.width);
    const int64_t y0 = std::max<int64_t>(dst.top, 0), y1 = std::min<int64_t>(dst.bottom, to.height);
    if (x0 >= x1 || y0 >= y1) return;
    // Source column of each destination column (-1: outside `from`),
    // worked out once rather than per pixel.
    std::vector<int32_t> columns(size_t(x1 - x0));
    for (int64_t x = x0; x < x1; ++x) {
        // Nearest source column: the one under the destination pixel's centre.
        const int64_t sx = src.left + ((2 * (x - dst.left) + 1) * srcW) / (2 * dstW);
        columns[size_t(x - x0)] = sx >= 0 && sx < from.width ? int32_t(sx) : -1;
    }
    for (int64_t y = y0; y < y1; ++y) {
        const int64_t sy = src.top + ((2 * (y - dst.top) + 1) * srcH) / (2 * dstH);
        if (sy < 0 || sy >= from.height) continue;
        const uint32_t* srcRow = from.pixels + sy * from.pitchPixels;
        uint32_t* dstRow = to.pixels + y * to.pitchPixels;
        for (int64_t x = x0; x < x1; ++x) {
            const int32_t sx = columns[size_t(x - x0)];
            if (sx >= 0) dstRow[x] = srcRow[sx];
        }
    }
}

}  // namespace d3d9standin
