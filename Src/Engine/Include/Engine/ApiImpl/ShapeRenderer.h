#pragma once
// The renderer shape family: small parameter records (two corners, or a centre and two radii, with
// optional texture coordinates and colour) turned into interleaved vertex arrays, and
// renderer::CShapeRenderer, which draws them with the matching GL primitive. Ellipses get as many
// segments as keep each chord within 0.2 units of the circle of their mean radius.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Containers/mbuffer.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Types.h>
#include <Renderer/RendererTypes.h>

namespace renderer {

class IRenderer;

// Vertex layout: position x, y (2 x f32) at 0; texture s, t (2 x f32) at 8 when present; the
// 4 colour bytes right after (8 or 16) when present.
class IShapeParameters {
public:
    virtual ~IShapeParameters() = default;
    // 0 line, 1 rectangle, 2 circle, 3 ellipse, 4 filled rectangle, 5 filled circle, 6 filled ellipse.
    virtual int GetType() const = 0;

    pz::Vec2<float> m_first;     // first corner, line start or centre
    pz::Vec2<float> m_second;    // opposite corner, line end or radii
    pz::Vec2<float> m_texFirst;  // texture point of the first corner, or texture centre
    pz::Vec2<float> m_texSecond; // texture point of the opposite corner, or texture radii
    TColor m_color;
    bool m_hasTexCoords = false;
    bool m_hasColors = false;

protected:
    void SetColorValue(TColor color)
    {
        m_color = color;
        m_hasColors = true;
    }
};

class CLineParameters : public IShapeParameters {
public:
    int GetType() const override { return 0; }
    void SetCoords(const pz::Vec2<float>& start, const pz::Vec2<float>& end)
    {
        m_first = start;
        m_second = end;
    }
    void SetTexCoords(const pz::Vec2<float>& start, const pz::Vec2<float>& end)
    {
        m_texFirst = start;
        m_texSecond = end;
        m_hasTexCoords = true;
    }
    void SetColors(TColor color) { SetColorValue(color); }
};

class IRectangleParameters : public IShapeParameters {
public:
    void SetCoords(const pz::Vec2<float>& corner1, const pz::Vec2<float>& corner2)
    {
        m_first = corner1;
        m_second = corner2;
    }
    void SetTexCoords(const pz::Vec2<float>& corner1, const pz::Vec2<float>& corner2)
    {
        m_texFirst = corner1;
        m_texSecond = corner2;
        m_hasTexCoords = true;
    }
    void SetColors(TColor color) { SetColorValue(color); }
};
class CRectangleParameters : public IRectangleParameters {
public:
    int GetType() const override { return 1; }
};
class CFilledRectangleParameters : public IRectangleParameters {
public:
    int GetType() const override { return 4; }
};

class IEllipseParameters : public IShapeParameters {
public:
    void SetCoords(const pz::Vec2<float>& centre, float rx, float ry)
    {
        m_first = centre;
        m_second = pz::Vec2<float>(rx, ry);
    }
    void SetTexCoords(const pz::Vec2<float>& centre, float rs, float rt)
    {
        m_texFirst = centre;
        m_texSecond = pz::Vec2<float>(rs, rt);
        m_hasTexCoords = true;
    }
    void SetColors(TColor color) { SetColorValue(color); }
};
class CEllipseParameters : public IEllipseParameters {
public:
    int GetType() const override { return 3; }
};
class CFilledEllipseParameters : public IEllipseParameters {
public:
    int GetType() const override { return 6; }
};

class ICircleParameters : public IEllipseParameters {
public:
    using IEllipseParameters::SetCoords;
    using IEllipseParameters::SetTexCoords;
    void SetCoords(const pz::Vec2<float>& centre, float r) { IEllipseParameters::SetCoords(centre, r, r); }
    void SetTexCoords(const pz::Vec2<float>& centre, float r) { IEllipseParameters::SetTexCoords(centre, r, r); }
};
class CCircleParameters : public ICircleParameters {
public:
    int GetType() const override { return 2; }
};
class CFilledCircleParameters : public ICircleParameters {
public:
    int GetType() const override { return 5; }
};

class IShape {
public:
    virtual ~IShape() = default;
    // 0 points, 1 lines, 2 line strip, 3 triangles, 4 triangle strip.
    virtual int GetPrimitive() const = 0;
    virtual const unsigned char* GetVertices() const = 0;
    virtual uint32 GetVertexCount() const = 0;
    virtual const unsigned short* GetIndices() const = 0;
    virtual uint32 GetIndexCount() const = 0;
    virtual bool Has2DCoords() const = 0;
    virtual bool HasTexCoords() const = 0;
    virtual bool HasColors() const = 0;
    virtual bool HasNormals() const = 0;
    // Fills the vertices (and indices) for the parameters; false, with an empty shape, when the
    // buffers cannot grow.
    virtual bool Construct(const IShapeParameters& parameters) = 0;
    virtual void ComputeRequirements(const IShapeParameters& parameters) = 0;
    virtual bool Allocate() = 0;
};

// The buffers: kept between uses and never shrunk, so that a shape allocates only when it needs
// more than any use before.
class CShape : public IShape, public pzAlloc {
public:
    const unsigned char* GetVertices() const override { return m_vertices.data(); }
    uint32 GetVertexCount() const override { return m_vertexCount; }
    const unsigned short* GetIndices() const override { return m_indexCount ? m_indices.data() : nullptr; }
    uint32 GetIndexCount() const override { return m_indexCount; }

protected:
    pz::mbuffer<unsigned char> m_vertices;
    uint32 m_vertexCount = 0;
    pz::mbuffer<unsigned short> m_indices;
    uint32 m_indexCount = 0;
};

class CShape2D : public CShape {
public:
    bool Has2DCoords() const override { return true; }
    bool HasTexCoords() const override { return m_texOffset != 0; }
    bool HasColors() const override { return m_colorOffset != 0; }
    bool HasNormals() const override { return false; }
    bool Construct(const IShapeParameters& parameters) override;
    bool Allocate() override;
    uint8 GetStride() const { return m_stride; }

protected:
    // Sets the counts of this shape, then the offsets and the stride of the parameters.
    void SetRequirements(const IShapeParameters& parameters, uint32 vertices, uint32 indices);
    // Writes vertex i: position, texture point when present, and the colour when present.
    void PutVertex(uint32 i, float x, float y, float s, float t, TColor color);

public:
    // Pieces of the ellipses' filling: one position (part 0) or texture point (part 1) of vertex
    // i, the colour of every vertex, a copy of a whole vertex.
    void PutPart(uint32 i, const float* values, int part);
    void PutColors(TColor color);
    void CopyVertex(uint32 to, uint32 from);
    // A degenerate ellipse (fewer than minimum vertices, or both radii 0): every vertex at the
    // centre; false when the ellipse is not degenerate.
    bool FillCollapsed(const IShapeParameters& parameters, uint32 minimum);

protected:

    uint8 m_stride = 8;
    uint8 m_texOffset = 0;
    uint8 m_colorOffset = 0;
};

class CLine : public CShape2D {
public:
    int GetPrimitive() const override { return 1; }
    void ComputeRequirements(const IShapeParameters& parameters) override;
    bool Construct(const IShapeParameters& parameters) override;
};

class CRectangle : public CShape2D {
public:
    int GetPrimitive() const override { return 2; }
    void ComputeRequirements(const IShapeParameters& parameters) override;
    bool Construct(const IShapeParameters& parameters) override;
};

class CFilledRectangle : public CShape2D {
public:
    int GetPrimitive() const override { return 4; }
    void ComputeRequirements(const IShapeParameters& parameters) override;
    bool Construct(const IShapeParameters& parameters) override;
};

class CEllipse : public CShape2D {
public:
    // k, the points of one quadrant, for radii rx and ry: 0 for a mean radius below 0.1.
    static uint32 QuadrantSteps(float rx, float ry);
    int GetPrimitive() const override { return 2; }
    void ComputeRequirements(const IShapeParameters& parameters) override;
    bool Construct(const IShapeParameters& parameters) override;
};

class CFilledEllipse : public CShape2D {
public:
    int GetPrimitive() const override { return 4; }
    void ComputeRequirements(const IShapeParameters& parameters) override;
    bool Construct(const IShapeParameters& parameters) override;
};

class IShapeRenderer {
public:
    virtual ~IShapeRenderer() = default;
    virtual void Draw(const IShapeParameters& parameters) = 0;
};

// Draws shape records through the GL renderer, reusing one shape of each kind. Render thread only.
class CShapeRenderer : public IShapeRenderer, public pzAlloc {
public:
    explicit CShapeRenderer(IRenderer* renderer) : m_renderer(renderer) {}
    // Types 0 line, 1 rectangle, 2 and 3 ellipse, 4 filled rectangle, 5 and 6 filled ellipse;
    // another type, or a shape whose buffers cannot grow, draws nothing.
    void Draw(const IShapeParameters& parameters) override;
    // Textured drawing (flag 0x10) follows the shape's texture coordinates; a primitive above 4
    // draws nothing.
    void Draw(const IShape& shape);

private:
    IRenderer* m_renderer; // not owned
    CLine m_line;
    CRectangle m_rectangle;
    CEllipse m_ellipse;
    CFilledRectangle m_filledRectangle;
    CFilledEllipse m_filledEllipse;
};

} // namespace renderer
