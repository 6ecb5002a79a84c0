#pragma once
// The label collector a layer owns: it turns the objects of one component's tile into labels for
// the labeller, culled against the view. The label placement implements it per layer kind.
#include <DataProvider/Tile.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>

#include <Sphere/Labels/LabelRecords.h>

class C3DCameraView;
class Camera;
class IGraphicComponent;
class IRenderLayer;
class IStyleContainer;
class NCLabeller;

class ILabelCollector : public pzAlloc {
public:
    // Worker thread, once per component and pass: finds or makes the component's labels in the
    // labeller's list and hands over the visible ones, under the labeller's collection lock.
    virtual void CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                                      NCLabeller* labeller, pz::shared_ptr<dp::ITile>& tile, IRenderLayer* layer,
                                      bool labelsCollected) = 0;
    // Render thread, once per layer that collected, after every collection task of the pass.
    virtual void FinishCollecting(IRenderLayer* layer, NCLabeller* labeller, C3DCameraView* view, Camera* camera)
    {
        (void)layer;
        (void)labeller;
        (void)view;
        (void)camera;
    }
    virtual ~ILabelCollector() = default;
    // Whether the object passes the layer's style filters; m_filterValues holds its attributes.
    virtual bool CheckFilter(pz::shared_ptr<dp::ITile>& tile, int index, IStyleContainer* style, IRenderLayer* layer)
    {
        (void)tile;
        (void)index;
        (void)style;
        (void)layer;
        return true;
    }

    TFilterAttributes m_filterValues;
};
