#pragma once
// pz::CPathElement: operation 30, a path of SVG-like commands (move, line, horizontal and
// vertical line, cubic and smooth cubic curve, close; absolute and relative) up to the
// end-of-path command. While building the path in cairo it accumulates the path's bounding box
// (for gradients in bounding-box units) and carries the smooth-curve state between commands.
#include <Platform/Graphics/CVGElements.h>

namespace pz {

class CPathElement : public IGraphicsElement {
public:
    class ICommand : public pzAlloc {
    public:
        virtual ~ICommand();
        // False ends the path: the end command, or operands that cannot be read.
        virtual bool Render(CCairoMgr& cairo, BinMem& stream, CPathElement& path) = 0;
    };

    typedef void (CCairoMgr::*TDraw2)(float, float);
    typedef void (CCairoMgr::*TDraw1)(float);
    typedef void (CPathElement::*TAdd2)(CCairoMgr&, float, float);
    typedef void (CPathElement::*TAdd1)(CCairoMgr&, float);
    typedef void (CPathElement::*TAddCurve)(CCairoMgr&, const float*, const float*);

    class IMove : public ICommand {
    public:
        explicit IMove(CPathElement& path) : m_pPath(&path) {}

    protected:
        bool Render(CCairoMgr& cairo, BinMem& stream, TDraw2 draw, TAdd2 add);
        CPathElement* m_pPath;
    };

    class ILine : public ICommand {
    public:
        explicit ILine(CPathElement& path) : m_pPath(&path) {}

    protected:
        bool Render(CCairoMgr& cairo, BinMem& stream, TDraw2 draw, TAdd2 add);
        bool Render(CCairoMgr& cairo, BinMem& stream, TDraw1 draw, TAdd1 add);
        CPathElement* m_pPath;
    };

    class ICurve : public ICommand {
    public:
        explicit ICurve(CPathElement& path) : m_pPath(&path) {}

    protected:
        bool Render(CCairoMgr& cairo, BinMem& stream, bool relative);
        bool SmoothRender(CCairoMgr& cairo, BinMem& stream, bool relative);
        CPathElement* m_pPath;
    };

#define PZ_CVG_PATH_COMMAND(Name, Base, Call)                                                      \
    class Name : public Base {                                                                     \
    public:                                                                                        \
        using Base::Base;                                                                          \
        bool Render(CCairoMgr& cairo, BinMem& stream, CPathElement&) override { return Call; }   \
    }
    PZ_CVG_PATH_COMMAND(CMoveTo, IMove,
                        IMove::Render(cairo, stream, &CCairoMgr::MoveTo, &CPathElement::AddAbsolutePoint));
    PZ_CVG_PATH_COMMAND(CRelativeMoveTo, IMove,
                        IMove::Render(cairo, stream, &CCairoMgr::RelativeMoveTo, &CPathElement::AddRelativePoint));
    PZ_CVG_PATH_COMMAND(CLineTo, ILine,
                        ILine::Render(cairo, stream, &CCairoMgr::LineTo, &CPathElement::AddAbsolutePoint));
    PZ_CVG_PATH_COMMAND(CRelativeLineTo, ILine,
                        ILine::Render(cairo, stream, &CCairoMgr::RelativeLineTo, &CPathElement::AddRelativePoint));
    PZ_CVG_PATH_COMMAND(CHorizontalLineTo, ILine,
                        ILine::Render(cairo, stream, &CCairoMgr::HorizontalLineTo, &CPathElement::AddHAbsolutePoint));
    PZ_CVG_PATH_COMMAND(CRelativeHorizontalLineTo, ILine,
                        ILine::Render(cairo, stream, &CCairoMgr::RelativeHorizontalLineTo,
                                      &CPathElement::AddHRelativePoint));
    PZ_CVG_PATH_COMMAND(CVerticalLineTo, ILine,
                        ILine::Render(cairo, stream, &CCairoMgr::VerticalLineTo, &CPathElement::AddVAbsolutePoint));
    PZ_CVG_PATH_COMMAND(CRelativeVerticalLineTo, ILine,
                        ILine::Render(cairo, stream, &CCairoMgr::RelativeVerticalLineTo,
                                      &CPathElement::AddVRelativePoint));
    PZ_CVG_PATH_COMMAND(CCurveTo, ICurve, ICurve::Render(cairo, stream, false));
    PZ_CVG_PATH_COMMAND(CRelativeCurveTo, ICurve, ICurve::Render(cairo, stream, true));
    PZ_CVG_PATH_COMMAND(CSmoothCurveTo, ICurve, ICurve::SmoothRender(cairo, stream, false));
    PZ_CVG_PATH_COMMAND(CRelativeSmoothCurveTo, ICurve, ICurve::SmoothRender(cairo, stream, true));
#undef PZ_CVG_PATH_COMMAND

    class CClosePath : public ICommand {
    public:
        bool Render(CCairoMgr& cairo, BinMem& stream, CPathElement& path) override;
    };
    class CEndOfPath : public ICommand {
    public:
        bool Render(CCairoMgr& cairo, BinMem& stream, CPathElement& path) override;
    };

    explicit CPathElement(CElementsMgr& elements);
    ~CPathElement() override;

    // Resets the bounding box and the first-point flag; the smooth-curve state stays.
    void Init() override;
    bool Draw(CCairoMgr& cairo, BinMem& stream) override;
    bool GetBoundingBox(Envelope<float>& box) const override;
    // The command of code 7-20, made on first use; null otherwise.
    ICommand* GetCommand(ERenderOperation code);

    // ---- Bookkeeping: each records one point (relative forms from cairo's current point) ----
    void AddAbsolutePoint(CCairoMgr& cairo, float x, float y);
    void AddRelativePoint(CCairoMgr& cairo, float dx, float dy);
    void AddHAbsolutePoint(CCairoMgr& cairo, float x);
    void AddHRelativePoint(CCairoMgr& cairo, float dx);
    void AddVAbsolutePoint(CCairoMgr& cairo, float y);
    void AddVRelativePoint(CCairoMgr& cairo, float dy);
    // First control point, second control point, end point; the curve starts at the last point.
    void AddCurveAbsolutePoints(CCairoMgr& cairo, const float* xs, const float* ys);
    void AddCurveRelativePoints(CCairoMgr& cairo, const float* xs, const float* ys);

    bool IsPreviousCurve() const { return m_bPreviousCurve; }
    const Vec2<float>& GetLastControlPoint() const { return m_LastControlPoint; }
    const Vec2<float>& GetLastPoint() const { return m_LastPoint; }

private:
    // The point as last point, into the box.
    void Record(const Vec2<float>& p);
    // Into the box only.
    void Extend(const Vec2<float>& p);

    vector<ICommand*> m_Commands;
    bool m_bFirstPoint = true;
    Envelope<float> m_BoundingBox;
    Vec2<float> m_LastPoint;
    Vec2<float> m_LastControlPoint{-1.0f, -1.0f};
    bool m_bPreviousCurve = false;
};

} // namespace pz
