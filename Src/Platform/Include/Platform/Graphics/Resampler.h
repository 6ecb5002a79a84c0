#pragma once
// pz::Resampler: a separable, streaming resampler of one channel of float samples. Source lines go
// in one at a time (put_line); destination lines come out (get_line) as soon as every source line
// they depend on has arrived, so only the source lines still needed are held. Each axis filters
// through precomputed contributor lists, which resamplers of one geometry can share (get_clists).
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Types.h>

namespace pz {

typedef float Resample_Real;

class Resampler : public pzAlloc {
public:
    typedef Resample_Real Sample;

    struct Contributor {
        Resample_Real weight;
        uint16 pixel;
    };
    // All lists of an axis point into one pool of contributors, owned through the first list.
    struct Contrib_List {
        uint16 n;
        Contributor* p;
    };

    enum Boundary_Op { boundary_wrap = 0, boundary_reflect = 1, boundary_clamp = 2 };
    enum Status { state_ok = 0, state_no_memory = 1, state_buffer_full = 3 };
    enum FilterType {
        filter_box = 0,
        filter_tent,
        filter_bell,
        filter_b_spline,
        filter_mitchell,
        filter_lanczos3,
        filter_blackman,
        filter_lanczos4,
        filter_lanczos6,
        filter_lanczos12,
        filter_kaiser,
        filter_gaussian,
        filter_catmull_rom,
        filter_quadratic_interp,
        filter_quadratic_approx,
        filter_quadratic_mix,
        filter_count
    };
    enum { MAX_SCAN_BUF_SIZE = 16384 };

    typedef Resample_Real (*Filter_Func)(Resample_Real t);

    // Failures (sizes not positive, an unknown filter, no memory, a list that cannot be built)
    // leave the status at state_no_memory; lists_x / lists_y, when given, are borrowed.
    Resampler(int src_x, int src_y, int dst_x, int dst_y, Boundary_Op boundary, Resample_Real clamp_low,
              Resample_Real clamp_high, FilterType filter_type, Contrib_List* lists_x, Contrib_List* lists_y,
              Resample_Real filter_scale_x, Resample_Real filter_scale_y, Resample_Real offset_x,
              Resample_Real offset_y);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // The next source line (src_x samples); false past the last line, on a full scan buffer or
    // when a line cannot be had (the status says which).
    bool put_line(const Sample* Psrc);
    // The next destination line (dst_x samples, valid until the next call), or null while its
    // source lines are missing and after the last line.
    Sample* get_line();
    // A new image of the same geometry.
    void restart();
    // The list arrays, for resamplers of the same geometry; either pointer may be null.
    void get_clists(Contrib_List** lists_x, Contrib_List** lists_y);

    int32 status() const { return m_state; }
    // x resampling is delayed until after the y pass (the cheaper order for this geometry).
    bool x_pass_last() const { return m_x_pass_last; }

    // ---- The kernels (support in the filter table) and the list builder ----
    static Filter_Func filter(FilterType type);
    static Resample_Real filter_support(FilterType type);
    static Resample_Real box_filter(Resample_Real t);
    static Resample_Real tent_filter(Resample_Real t);
    static Resample_Real bell_filter(Resample_Real t);
    static Resample_Real B_spline_filter(Resample_Real t);
    static Resample_Real mitchell_filter(Resample_Real t);
    static Resample_Real lanczos3_filter(Resample_Real t);
    static Resample_Real blackman_filter(Resample_Real t);
    static Resample_Real lanczos4_filter(Resample_Real t);
    static Resample_Real lanczos6_filter(Resample_Real t);
    static Resample_Real lanczos12_filter(Resample_Real t);
    static Resample_Real kaiser_filter(Resample_Real t);
    static Resample_Real gaussian_filter(Resample_Real t);
    static Resample_Real catmull_rom_filter(Resample_Real t);
    static Resample_Real quadratic_interp_filter(Resample_Real t);
    static Resample_Real quadratic_approx_filter(Resample_Real t);
    static Resample_Real quadratic_mix_filter(Resample_Real t);
    // A source index outside [0, size) brought into it.
    static int reflect(int j, int src_x, Boundary_Op boundary);
    // One list per destination sample, each summing to 1; null when a sample gets no
    // contributor or memory is short. Freed with free_clist.
    static Contrib_List* make_clist(int src_x, int dst_x, Boundary_Op boundary, Filter_Func Pfilter,
                                    Resample_Real filter_support, Resample_Real filter_scale,
                                    Resample_Real src_ofs);
    static void free_clist(Contrib_List* lists);

private:
    int32 m_intermediate_x;
    int32 m_resample_src_x;
    int32 m_resample_src_y;
    int32 m_resample_dst_x;
    int32 m_resample_dst_y;
    Boundary_Op m_boundary;
    Sample* m_out_line;
    Sample* m_mid_line;
    Contrib_List* m_lists_x;
    Contrib_List* m_lists_y;
    bool m_lists_x_borrowed;
    bool m_lists_y_borrowed;
    bool m_x_pass_last;
    int32* m_line_uses;
    byte* m_line_held;
    // MAX_SCAN_BUF_SIZE source line numbers (-1: free), then as many line pointers.
    void* m_scan_block;
    int32 m_next_in_y;
    int32 m_next_out_y;
    int32 m_state;
    Resample_Real m_clamp_low;
    Resample_Real m_clamp_high;

    int32* scan_lines() const { return static_cast<int32*>(m_scan_block); }
    Sample** scan_bufs() const
    {
        return reinterpret_cast<Sample**>(static_cast<byte*>(m_scan_block) + sizeof(int32) * MAX_SCAN_BUF_SIZE);
    }
    void count_uses();
    void resample_x(Sample* Pdst, const Sample* Psrc);
    void scale_y_mov(Sample* Ptmp, const Sample* Psrc, Resample_Real weight, int dst_x);
    void scale_y_add(Sample* Ptmp, const Sample* Psrc, Resample_Real weight, int dst_x);
    void resample_y(Sample* Pdst);
    void clamp(Sample* Pdst, int n);
};

} // namespace pz
