#pragma once
// The label collector of the map database's point features (the nodes layers): settlements,
// points of interest, annotations. It keeps one label per node in its component's label slots
// from frame to frame and hands the visible ones to the labeller.
#include <Sphere/Labels/ILabelCollector.h>

class NodesCollector : public ILabelCollector {
public:
    // Worker thread: this frame's node labels of one tile component; skipVisibilityTest leaves
    // out the view's point test (the component lies wholly inside the frustum).
    void CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view, NCLabeller* labeller,
                              pz::shared_ptr<dp::ITile>& tile, IRenderLayer* layer, bool skipVisibilityTest) override;
    ~NodesCollector() override { m_filterValues.clear(); }
    // Whether the node at nodeIndex passes the layer's filter for the style group. Callers hold
    // the labeller's collection lock: the attribute map is shared by every call.
    bool CheckFilter(pz::shared_ptr<dp::ITile>& tile, int nodeIndex, IStyleContainer* style,
                     IRenderLayer* layer) override;
    // Style value 75 (0 when absent); the zoom level plays no part.
    static unsigned int GetMetaCategory(IStyleContainer* style, unsigned int zoomLevel);
    // The label kind the filters of the render parameters know a node type by: settlements 4,
    // text-only points (14) 2, points of interest 3, fixed-icon points 5, else -1.
    static int GetLabelKind(unsigned int nodeType);
};
