#pragma once
// qortest::MeshRecorderOn<TBase>: a renderer whose Draw keeps each mesh it is given, with copies
// of its vertex block and indices taken at the call (a batcher reuses its buffers right after).
// RecordingRenderer puts it over the renderer that draws nothing.
#include <Renderer/IRenderer.h>
#include <support/FakeRenderer.h>

#include <cstring>
#include <vector>

namespace qortest {

template <class TBase> class MeshRecorderOn : public TBase {
public:
    using TMeshDesc = renderer::IRenderer::TMeshDesc;

    struct DrawnMesh {
        TMeshDesc mesh;                      // its pointers refer to the drawer's memory: not followed
        std::vector<unsigned char> vertices; // vertexCount vertices of slot 0's stride
        std::vector<uint16> indices;
        uint32 offsets[TMeshDesc::kSlots] = {}; // of each slot's data from the first vertex

        uint32 Stride() const { return mesh.attributeCount ? uint32(mesh.attributes[0].upload.stride) : 0; }
        // Component c of the slot's attribute at vertex v, read as a float.
        float Float(uint8 slot, int32 v, int c) const
        {
            float value = 0;
            std::memcpy(&value, vertices.data() + std::size_t(v) * Stride() + offsets[slot] + std::size_t(c) * 4, 4);
            return value;
        }
        // The vertices in drawing order: through the indices when there are any.
        std::vector<int32> Order() const
        {
            std::vector<int32> order;
            if (!indices.empty()) {
                order.assign(indices.begin(), indices.end());
            } else {
                for (int32 v = 0; v < mesh.vertexCount; ++v)
                    order.push_back(v);
            }
            return order;
        }
    };

    std::vector<DrawnMesh> meshes;

    // The vertex block starts at slot 0's data (the position, at offset 0 of a vertex).
    void Draw(const TMeshDesc& mesh) override
    {
        DrawnMesh drawn;
        drawn.mesh = mesh;
        if (mesh.attributeCount > 0 && mesh.vertexCount > 0) {
            const auto* first = static_cast<const unsigned char*>(mesh.attributes[0].upload.data);
            for (uint8 i = 0; i < mesh.attributeCount && i < TMeshDesc::kSlots; ++i)
                drawn.offsets[i] = uint32(static_cast<const unsigned char*>(mesh.attributes[i].upload.data) - first);
            drawn.vertices.assign(first, first + std::size_t(mesh.vertexCount) * drawn.Stride());
        }
        if (mesh.indexCount > 0 && mesh.indices != nullptr)
            drawn.indices.assign(mesh.indices, mesh.indices + mesh.indexCount);
        meshes.push_back(drawn);
        OnDraw();
    }

protected:
    // A hook for a test that acts inside the draw.
    virtual void OnDraw() {}
};

using RecordingRenderer = MeshRecorderOn<FakeRenderer>;

} // namespace qortest
