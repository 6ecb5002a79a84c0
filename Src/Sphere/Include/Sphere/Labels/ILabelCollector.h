#pragma once
// The label collector a layer owns: it turns the objects of one component's tile into labels for
// the labeller, culled against the view. The label placement implements it per layer kind.
#include <DataProvider/Tile.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>

class C3DCameraView;
class IGraphicComponent;
class IRenderLayer;
class NCLabeller;

class ILabelCollector : public pzAlloc {
public:
    virtual ~ILabelCollector() = default;
    virtual void CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                                      NCLabeller* labeller, pz::shared_ptr<dp::ITile>& tile, IRenderLayer* layer,
                                      bool labelsCollected) = 0;
};
