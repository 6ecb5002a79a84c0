// pz::Resampler: kernels, contributor lists and the streaming two-pass filter.
#include <Platform/Graphics/Resampler.h>

#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>

#include "../OffscreenPrivate.h"

#include <cmath>
#include <cstring>

namespace pz {

namespace resampler_detail {

const char* const kResamplerSrc = "Src/Platform/Src/Graphics/Resampler/resampler";
const double kPi = 3.14159265358979323846;

// Runs no constructors, so T has to be plain data, and callers test the result for null.
template <class T> T* Alloc(std::size_t n)
{
    return static_cast<T*>(offscreen_detail::HeapResize(nullptr, static_cast<unsigned long>(n * sizeof(T))));
}

inline double Sinc(double t)
{
    const double a = t * kPi;
    // At t = 0 the quotient would be 0/0. Close to it the series 1 - a*a/6 + a^4/120 stands in and
    // gives exactly 1 at the centre.
    if (std::fabs(a) < 0.01)
        return 1.0 + a * a * (a * a / 120.0 - 0.16666667f);
    return std::sin(a) / a;
}

// The exact Blackman coefficients, held as floats.
inline double Blackman(double u)
{
    // u runs from 0 at the centre to 1 at the window's edge. The coefficients sum to 1 at u = 0,
    // but about 0.0069 is left at u = 1, so the callers cut the kernel off with a range test.
    return 0.4265907108783722 + 0.49656063318252563 * std::cos(kPi * u) + 0.07684867084026337 * std::cos(2.0 * kPi * u);
}

// Tails below the float 0.0000125 count as exact zeros, so integer distances give no weight.
inline Resample_Real Clean(double v)
{
    return std::fabs(v) < double(0.0000125f) ? 0.0f : Resample_Real(v);
}

// I0 as its power series in x/2.
inline double BesselI0(double halfX)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1;; ++k) {
        // term holds halfX^k / k!, and the series adds its square. With halfX = 0 the first square
        // is 0 and the result is 1.
        term = term * halfX / k;
        const double sq = term * term;
        sum += sq;
        // Negated so that a NaN ends the loop too; no ordinary comparison with a NaN would be
        // true.
        if (!(sq > sum * 1e-16))
            return sum;
    }
}

inline Resample_Real Lanczos(Resample_Real t, double n)
{
    const double a = std::fabs(double(t));
    return a < n ? Clean(Sinc(a) * Sinc(a / n)) : 0.0f;
}

struct FilterRow {
    Resampler::Filter_Func func;
    Resample_Real support;
};

// filter() and filter_support() index this table with FilterType, so the row order must match the
// enumeration. The number is half the kernel's width in source pixels at scale 1; too small a
// value would make make_clist miss contributors.
const FilterRow kFilters[Resampler::filter_count] = {
    {Resampler::box_filter, 0.5f},        {Resampler::tent_filter, 1.0f},
    {Resampler::bell_filter, 1.5f},       {Resampler::B_spline_filter, 2.0f},
    {Resampler::mitchell_filter, 2.0f},   {Resampler::lanczos3_filter, 3.0f},
    {Resampler::blackman_filter, 3.0f},   {Resampler::lanczos4_filter, 4.0f},
    {Resampler::lanczos6_filter, 6.0f},   {Resampler::lanczos12_filter, 12.0f},
    {Resampler::kaiser_filter, 3.0f},     {Resampler::gaussian_filter, 1.25f},
    {Resampler::catmull_rom_filter, 2.0f}, {Resampler::quadratic_interp_filter, 1.5f},
    {Resampler::quadratic_approx_filter, 1.5f}, {Resampler::quadratic_mix_filter, 1.5f},
};

// One output sample's position in the source row, with the inclusive range its kernel may reach.
// The range can run past both ends of the row; reflect() brings such positions back.
struct Bounds {
    float centre;
    int32 left, right;
};

} // namespace resampler_detail

namespace rsd = resampler_detail;

// ---------------------------------------------------------------------------------------------
// Kernels

Resampler::Filter_Func Resampler::filter(FilterType type)
{
    // An unknown type gives null, which the constructor turns into a failed state.
    return type >= 0 && type < filter_count ? rsd::kFilters[type].func : nullptr;
}

Resample_Real Resampler::filter_support(FilterType type)
{
    return type >= 0 && type < filter_count ? rsd::kFilters[type].support : 0.0f;
}

// Half-open, so a sample exactly halfway between two neighbouring cells counts for one of them,
// not for both.
Resample_Real Resampler::box_filter(Resample_Real t) { return t >= -0.5f && t < 0.5f ? 1.0f : 0.0f; }

Resample_Real Resampler::tent_filter(Resample_Real t)
{
    t = std::fabs(t);
    return t < 1.0f ? 1.0f - t : 0.0f;
}

Resample_Real Resampler::bell_filter(Resample_Real t)
{
    t = std::fabs(t);
    // Both pieces give 0.5 at t = 0.5, so the curve has no step there.
    if (t < 0.5f)
        return 0.75f - t * t;
    if (t < 1.5f) {
        t -= 1.5f;
        return 0.5f * t * t;
    }
    return 0.0f;
}

Resample_Real Resampler::B_spline_filter(Resample_Real t)
{
    t = std::fabs(t);
    // The pieces meet at 1/6 for t = 1. The centre value is 2/3, so this kernel smooths even when
    // the size stays the same.
    if (t < 1.0f)
        return 0.5f * t * t * t - t * t + 0.6666667f;
    if (t < 2.0f) {
        t = 2.0f - t;
        return t * t * t * 0.16666667f;
    }
    return 0.0f;
}

Resample_Real Resampler::mitchell_filter(Resample_Real t)
{
    t = std::fabs(t);
    const float t2 = t * t;
    // About 0.889 at distance 0 and 0.056 at distance 1: a slight blur even at equal size.
    if (t < 1.0f)
        return (7.0f * t * t2 - 12.0f * t2 + 5.3333335f) / 6.0f;
    if (t < 2.0f)
        return (-2.3333333f * t * t2 + 12.0f * t2 - 20.0f * t + 10.666667f) / 6.0f;
    return 0.0f;
}

Resample_Real Resampler::catmull_rom_filter(Resample_Real t)
{
    t = std::fabs(t);
    const float t2 = t * t;
    // Exactly 1 at distance 0 and 0 at distance 1, so resampling to the same size without an
    // offset keeps the samples.
    if (t < 1.0f)
        return (9.0f * t * t2 - 15.0f * t2 + 6.0f) / 6.0f;
    if (t < 2.0f)
        return (-3.0f * t * t2 + 15.0f * t2 - 24.0f * t + 12.0f) / 6.0f;
    return 0.0f;
}

Resample_Real Resampler::quadratic_interp_filter(Resample_Real t)
{
    t = std::fabs(t);
    if (t <= 0.5f)
        return 1.0f - 2.0f * t * t;
    if (t < 1.5f)
        return t * t - 2.5f * t + 1.5f;
    return 0.0f;
}

Resample_Real Resampler::quadratic_approx_filter(Resample_Real t)
{
    t = std::fabs(t);
    // The same curve as bell_filter with its square multiplied out: 0.5 * (t - 1.5)^2 = 0.5 * t *
    // t - 1.5 * t + 1.125.
    if (t <= 0.5f)
        return 0.75f - t * t;
    if (t < 1.5f)
        return 0.5f * t * t - 1.5f * t + 1.125f;
    return 0.0f;
}

Resample_Real Resampler::quadratic_mix_filter(Resample_Real t)
{
    t = std::fabs(t);
    // Lies between the two quadratics above: 0.9 at the centre against 1 and 0.75, and 0.05 at
    // distance 1 against 0 and 0.125.
    if (t <= 0.5f)
        return 0.9f - 1.6f * t * t;
    if (t < 1.5f)
        return 0.8f * t * t - 2.1f * t + 1.35f;
    return 0.0f;
}

Resample_Real Resampler::lanczos3_filter(Resample_Real t) { return rsd::Lanczos(t, 3.0); }
Resample_Real Resampler::lanczos4_filter(Resample_Real t) { return rsd::Lanczos(t, 4.0); }
Resample_Real Resampler::lanczos6_filter(Resample_Real t) { return rsd::Lanczos(t, 6.0); }
Resample_Real Resampler::lanczos12_filter(Resample_Real t) { return rsd::Lanczos(t, 12.0); }

Resample_Real Resampler::blackman_filter(Resample_Real t)
{
    const double a = std::fabs(double(t));
    return a < 3.0 ? rsd::Clean(rsd::Sinc(a) * rsd::Blackman(a / 3.0)) : 0.0f;
}

Resample_Real Resampler::gaussian_filter(Resample_Real t)
{
    const double a = std::fabs(double(t));
    // The factor 0.79788 is sqrt(2 / pi). The peak is not 1, which does no harm because make_clist
    // divides by the sum of the weights.
    return a < 1.25 ? rsd::Clean(std::exp(-2.0 * a * a) * 0.7978845608028654 * rsd::Blackman(a / 1.25)) : 0.0f;
}

Resample_Real Resampler::kaiser_filter(Resample_Real t)
{
    const double a = std::fabs(double(t));
    // The negated test also turns away a NaN, and it keeps 1 - ratio * ratio positive for the
    // square root.
    if (!(a < 3.0))
        return 0.0f;
    // The window's shape parameter alpha and half of it for the denominator's series.
    const double alpha = 4.12258768081665, ratio = a / 3.0;
    const double i0 = rsd::BesselI0(alpha * std::sqrt(1.0 - ratio * ratio) * 0.5);
    return rsd::Clean(rsd::Sinc(a) * i0 / rsd::BesselI0(2.061293840408325));
}

// ---------------------------------------------------------------------------------------------
// Contributor lists

int Resampler::reflect(int j, int src_x, Boundary_Op boundary)
{
    // The result lies in 0..src_x - 1, given a positive src_x. Reflection folds once: with src_x =
    // 4, position 9 gives 7 - 9 = -2 and is held at 0. Modes other than reflect and wrap repeat
    // the edge sample.
    if (j < 0) {
        if (boundary == boundary_reflect)
            return -j >= src_x ? src_x - 1 : -j;
        if (boundary == boundary_wrap) {
            // With src_x = 4, -1 gives 4 - 1 = 3. A remainder of 0, as for -4, needs its own case
            // because 4 - 0 would lie past the end.
            const int r = (-j) % src_x;
            return r == 0 ? 0 : src_x - r;
        }
        return 0;
    }
    if (j >= src_x) {
        if (boundary == boundary_reflect) {
            const int n = 2 * src_x - 1 - j;
            return n < 0 ? 0 : n;
        }
        if (boundary == boundary_wrap)
            return j % src_x;
        return src_x - 1;
    }
    return j;
}

// The contributors of all lists share one block that starts at lists[0].p, so that pointer must
// stay as make_clist set it and the p of later lists must not be freed.
void Resampler::free_clist(Contrib_List* lists)
{
    if (!lists)
        return;
    HeapFree(lists[0].p);
    HeapFree(lists);
}

Resampler::Contrib_List* Resampler::make_clist(int src_x, int dst_x, Boundary_Op boundary, Filter_Func Pfilter,
                                               Resample_Real filter_support, Resample_Real filter_scale,
                                               Resample_Real src_ofs)
{
    // Null reports bad arguments, lack of memory, a list too long or weights that sum to 0. Other
    // results belong to the caller, who releases them with free_clist. The negated test refuses a
    // NaN scale as well.
    if (src_x <= 0 || dst_x <= 0 || !Pfilter || !(filter_scale > 0.0f))
        return nullptr;
    const float xscale = float(dst_x) / float(src_x), inv = 1.0f / filter_scale;
    const bool minify = xscale < 1.0f;
    // Shrinking widens the kernel by 1 / xscale, so that source samples between output centres are
    // not skipped. Tent filter, 4 samples to 2: xscale = 0.5, half = 2, and output 0 has centre
    // 0.5 and range -2..3. Samples -1, 0, 1 and 2 get the weights 0.125, 0.375, 0.375 and 0.125;
    // the two ends get 0 and are dropped.
    const float half = minify ? (filter_support / xscale) * filter_scale : filter_support * filter_scale;

    rsd::Bounds* bounds = rsd::Alloc<rsd::Bounds>(std::size_t(dst_x));
    if (!bounds)
        return nullptr;
    int64 total = 0;
    bool tooWide = false;
    for (int i = 0; i < dst_x; ++i) {
        rsd::Bounds& b = bounds[i];
        b.centre = (float(i) + 0.5f) / xscale - 0.5f + src_ofs;
        b.left = int32(std::floor(b.centre - half));
        b.right = int32(std::ceil(b.centre + half));
        // An upper limit, since zero weights are dropped later; the pool sized from the total
        // therefore cannot overflow.
        const int64 n = int64(b.right) - b.left + 1;
        // A list counts its contributors in 16 bits.
        tooWide |= n > 0xFFFF;
        total += n;
    }
    Contrib_List* lists = tooWide || total <= 0 ? nullptr : rsd::Alloc<Contrib_List>(std::size_t(dst_x));
    Contributor* pool = lists ? rsd::Alloc<Contributor>(std::size_t(total)) : nullptr;
    if (!pool) {
        HeapFree(lists);
        HeapFree(bounds);
        return nullptr;
    }
    Contributor* next = pool;
    bool ok = true;
    for (int i = 0; i < dst_x && ok; ++i) {
        const rsd::Bounds& b = bounds[i];
        auto arg = [&](int j) { return minify ? (b.centre - float(j)) * xscale * inv : (b.centre - float(j)) * inv; };
        float sum = 0.0f;
        for (int j = b.left; j <= b.right; ++j)
            sum += Pfilter(arg(j));
        Contrib_List& list = lists[i];
        list.n = 0;
        list.p = next;
        // Normalising would divide by zero. One such output sample fails the whole call.
        if (sum == 0.0f) {
            ok = false;
            break;
        }
        const float norm = 1.0f / sum;
        float running = 0.0f, maxW = -1e20f;
        int maxK = -1;
        for (int j = b.left; j <= b.right; ++j) {
            const float weight = Pfilter(arg(j)) * norm;
            if (weight == 0.0f)
                continue;
            Contributor& c = list.p[list.n];
            // Near an edge several positions can fold onto one pixel. They stay separate entries,
            // and count_uses and resample_y both count them one by one.
            c.pixel = uint16(reflect(j, src_x, boundary));
            c.weight = weight;
            running += weight;
            if (weight > maxW) {
                maxW = weight;
                maxK = list.n;
            }
            ++list.n;
        }
        if (list.n == 0) {
            ok = false;
            break;
        }
        // The rounding remainder goes to the largest weight, so every list sums to 1.
        if (running != 1.0f)
            list.p[maxK].weight += 1.0f - running;
        next += list.n;
    }
    HeapFree(bounds);
    if (!ok) {
        HeapFree(pool);
        HeapFree(lists);
        return nullptr;
    }
    lists[0].p = pool;
    return lists;
}

// ---------------------------------------------------------------------------------------------
// Construction

Resampler::Resampler(int src_x, int src_y, int dst_x, int dst_y, Boundary_Op boundary, Resample_Real clamp_low,
                     Resample_Real clamp_high, FilterType filter_type, Contrib_List* lists_x, Contrib_List* lists_y,
                     Resample_Real filter_scale_x, Resample_Real filter_scale_y, Resample_Real offset_x,
                     Resample_Real offset_y)
    : m_intermediate_x(0), m_resample_src_x(src_x), m_resample_src_y(src_y), m_resample_dst_x(dst_x),
      m_resample_dst_y(dst_y), m_boundary(boundary), m_out_line(nullptr), m_mid_line(nullptr), m_lists_x(nullptr),
      m_lists_y(nullptr), m_lists_x_borrowed(false), m_lists_y_borrowed(false), m_x_pass_last(false),
      m_line_uses(nullptr), m_line_held(nullptr), m_scan_block(nullptr), m_next_in_y(0), m_next_out_y(0),
      m_state(state_ok), m_clamp_low(clamp_low), m_clamp_high(clamp_high)
{
    PZ_ASSERT(src_x > 0);
    PZ_ASSERT(src_y > 0);
    PZ_ASSERT(dst_x > 0);
    PZ_ASSERT(dst_y > 0);
    const Filter_Func func = filter(filter_type);
    // state_no_memory also stands for bad sizes and an unknown filter. The pointers are still null
    // from the initialiser list when the destructor sees such an object.
    if (src_x <= 0 || src_y <= 0 || dst_x <= 0 || dst_y <= 0 || !func) {
        m_state = state_no_memory;
        return;
    }
    const Resample_Real support = filter_support(filter_type);
    m_out_line = rsd::Alloc<Sample>(std::size_t(dst_x));
    // Lists handed in must have been built for the same sizes and must stay alive while this
    // object filters. They remain the caller's; the destructor skips borrowed lists.
    if (lists_x) {
        m_lists_x = lists_x;
        m_lists_x_borrowed = true;
    } else {
        m_lists_x = make_clist(src_x, dst_x, boundary, func, support, filter_scale_x, offset_x);
    }
    if (lists_y) {
        m_lists_y = lists_y;
        m_lists_y_borrowed = true;
    } else {
        m_lists_y = make_clist(src_y, dst_y, boundary, func, support, filter_scale_y, offset_y);
    }
    m_line_uses = rsd::Alloc<int32>(std::size_t(src_y));
    m_line_held = rsd::Alloc<byte>(std::size_t(src_y));
    m_scan_block = offscreen_detail::HeapResize(nullptr, (sizeof(int32) + sizeof(Sample*)) * MAX_SCAN_BUF_SIZE);
    if (m_scan_block)
        for (int i = 0; i < MAX_SCAN_BUF_SIZE; ++i) {
            // -1 marks a free slot, and a null buffer tells put_line to allocate one on first use.
            scan_lines()[i] = -1;
            scan_bufs()[i] = nullptr;
        }
    if (!m_out_line || !m_lists_x || !m_lists_y || !m_line_uses || !m_line_held || !m_scan_block) {
        m_state = state_no_memory;
        return;
    }
    count_uses();

    // Multiplications of each order; the y pass touches more memory and counts 4/3.
    int64 X = 0, Y = 0;
    for (int i = 0; i < dst_x; ++i)
        X += m_lists_x[i].n;
    for (int i = 0; i < dst_y; ++i)
        Y += m_lists_y[i].n;
    // Filtering x first runs the x lists on src_y rows and the y lists on dst_x columns; y first
    // uses src_x columns and dst_y rows. For 4x4 to 2x2 with the tent filter X = Y = 8: 32 + 21 =
    // 53 against 42 + 16 = 58, so x goes first.
    const int64 xyOps = X * src_y + (4 * Y * dst_x) / 3;
    const int64 yxOps = (4 * Y * src_x) / 3 + X * dst_y;
    // On a tie the order with the narrower stored rows wins.
    if (xyOps > yxOps || (xyOps == yxOps && src_x < dst_x)) {
        m_x_pass_last = true;
        m_intermediate_x = src_x;
        m_mid_line = rsd::Alloc<Sample>(std::size_t(src_x));
        if (!m_mid_line)
            m_state = state_no_memory;
    } else {
        m_intermediate_x = dst_x;
    }
}

Resampler::~Resampler()
{
    HeapFree(m_out_line);
    HeapFree(m_mid_line);
    if (!m_lists_x_borrowed)
        free_clist(m_lists_x);
    if (!m_lists_y_borrowed)
        free_clist(m_lists_y);
    HeapFree(m_line_uses);
    HeapFree(m_line_held);
    if (m_scan_block)
        for (int i = 0; i < MAX_SCAN_BUF_SIZE; ++i)
            HeapFree(scan_bufs()[i]);
    HeapFree(m_scan_block);
}

// Counts how many contributors will read each source row. resample_y takes one off per read and
// releases the row at 0, so the counts must be rebuilt before another image is streamed.
void Resampler::count_uses()
{
    std::memset(m_line_uses, 0, sizeof(int32) * std::size_t(m_resample_src_y));
    std::memset(m_line_held, 0, std::size_t(m_resample_src_y));
    for (int i = 0; i < m_resample_dst_y; ++i)
        for (int k = 0; k < m_lists_y[i].n; ++k) {
            const int v = m_lists_y[i].p[k].pixel, h = m_resample_src_y;
            if (!((v >= 0) && (v < h))) {
                System::Assert(false, "(v >= 0) && (v < h)", PZ_FUNC_NAME, rsd::kResamplerSrc, __LINE__);
                continue;
            }
            ++m_line_uses[v];
        }
}

void Resampler::restart()
{
    // A failed object stays failed: restarting does not clear the error. Otherwise the filter
    // lists and the pass order are kept and the stored rows are freed.
    if (m_state != state_ok)
        return;
    m_next_in_y = m_next_out_y = 0;
    count_uses();
    for (int i = 0; i < MAX_SCAN_BUF_SIZE; ++i) {
        scan_lines()[i] = -1;
        HeapFree(scan_bufs()[i]);
        scan_bufs()[i] = nullptr;
    }
}

void Resampler::get_clists(Contrib_List** lists_x, Contrib_List** lists_y)
{
    // The lists are lent, not handed over: those built here are freed with this object.
    if (lists_x)
        *lists_x = m_lists_x;
    if (lists_y)
        *lists_y = m_lists_y;
}

// ---------------------------------------------------------------------------------------------
// Streaming

bool Resampler::put_line(const Sample* Psrc)
{
    // Source rows are taken in order from the top, one per call. False means an error, a null row
    // or more rows than the source has.
    if (m_state != state_ok || !Psrc || m_next_in_y >= m_resample_src_y)
        return false;
    // A row that no output row reads is counted but not stored.
    if (m_line_uses[m_next_in_y] > 0) {
        int slot = 0;
        while (slot < MAX_SCAN_BUF_SIZE && scan_lines()[slot] != -1)
            ++slot;
        // Slots come free only in resample_y, so the caller should fetch output with get_line
        // until it returns null before putting more rows. Once this state is set, later calls fail
        // too.
        if (slot == MAX_SCAN_BUF_SIZE) {
            m_state = state_buffer_full;
            return false;
        }
        Sample*& line = scan_bufs()[slot];
        if (!line) {
            line = rsd::Alloc<Sample>(std::size_t(m_intermediate_x));
            if (!line) {
                m_state = state_no_memory;
                return false;
            }
        }
        m_line_held[m_next_in_y] = 1;
        scan_lines()[slot] = m_next_in_y;
        // With the x pass last the raw row is kept, src_x samples wide; otherwise it is filtered
        // now and dst_x samples are kept.
        if (m_x_pass_last) {
            PZ_ASSERT(m_intermediate_x == m_resample_src_x);
            std::memcpy(line, Psrc, sizeof(Sample) * std::size_t(m_resample_src_x));
        } else {
            PZ_ASSERT(m_intermediate_x == m_resample_dst_x);
            resample_x(line, Psrc);
        }
    }
    ++m_next_in_y;
    return true;
}

Resampler::Sample* Resampler::get_line()
{
    // Null can mean an error, the end of the image or source rows still to come. The returned row
    // is m_out_line, which the next successful call overwrites.
    if (m_state != state_ok || m_next_out_y >= m_resample_dst_y)
        return nullptr;
    const Contrib_List& list = m_lists_y[m_next_out_y];
    for (int i = 0; i < list.n; ++i)
        if (!m_line_held[list.p[i].pixel])
            return nullptr;
    // resample_y reads m_next_out_y, so the counter moves on afterwards.
    resample_y(m_out_line);
    ++m_next_out_y;
    return m_out_line;
}

void Resampler::resample_x(Sample* Pdst, const Sample* Psrc)
{
    PZ_ASSERT(Pdst);
    PZ_ASSERT(Psrc);
    // Pdst must not overlap Psrc, because later outputs still read source samples from earlier
    // positions.
    for (int i = 0; i < m_resample_dst_x; ++i) {
        const Contrib_List& list = m_lists_x[i];
        Sample total = 0;
        for (int k = 0; k < list.n; ++k)
            total += Psrc[list.p[k].pixel] * list.p[k].weight;
        Pdst[i] = total;
    }
}

// The first contributor overwrites the row, which saves clearing what the previous output row left
// there; scale_y_add then accumulates the others.
void Resampler::scale_y_mov(Sample* Ptmp, const Sample* Psrc, Resample_Real weight, int dst_x)
{
    for (int i = 0; i < dst_x; ++i)
        Ptmp[i] = Psrc[i] * weight;
}

void Resampler::scale_y_add(Sample* Ptmp, const Sample* Psrc, Resample_Real weight, int dst_x)
{
    for (int i = 0; i < dst_x; ++i)
        Ptmp[i] += Psrc[i] * weight;
}

void Resampler::resample_y(Sample* Pdst)
{
    Sample* Ptmp = m_x_pass_last ? m_mid_line : Pdst;
    PZ_ASSERT(Ptmp);
    const Contrib_List& list = m_lists_y[m_next_out_y];
    for (int i = 0; i < list.n; ++i) {
        const int line = list.p[i].pixel;
        int j = 0;
        while (j < MAX_SCAN_BUF_SIZE && scan_lines()[j] != line)
            ++j;
        if (!(j < MAX_SCAN_BUF_SIZE)) {
            System::Assert(false, "j < MAX_SCAN_BUF_SIZE", PZ_FUNC_NAME, rsd::kResamplerSrc, __LINE__);
            continue;
        }
        if (i == 0)
            scale_y_mov(Ptmp, scan_bufs()[j], list.p[i].weight, m_intermediate_x);
        else
            scale_y_add(Ptmp, scan_bufs()[j], list.p[i].weight, m_intermediate_x);
        // The last read frees the slot but keeps its buffer, so put_line can reuse it without
        // allocating.
        if (--m_line_uses[line] == 0) {
            m_line_held[line] = 0;
            scan_lines()[j] = -1;
        }
    }
    if (m_x_pass_last) {
        PZ_ASSERT(Pdst != Ptmp);
        resample_x(Pdst, Ptmp);
    } else {
        PZ_ASSERT(Pdst == Ptmp);
    }
    // Kernels with negative lobes, such as Lanczos, can overshoot the input range. Limits that are
    // equal or reversed switch clamping off.
    if (m_clamp_low < m_clamp_high)
        clamp(Pdst, m_resample_dst_x);
}

void Resampler::clamp(Sample* Pdst, int n)
{
    for (int i = 0; i < n; ++i)
        Pdst[i] = Pdst[i] < m_clamp_low ? m_clamp_low : Pdst[i] > m_clamp_high ? m_clamp_high : Pdst[i];
}

} // namespace pz
