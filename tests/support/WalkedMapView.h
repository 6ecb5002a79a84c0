#pragma once
// qortest::WalkedMapView: a map view that the process-wide walks reach without a rendering core,
// for tests of the services that send notices to all views. While any lives, the walk goes over
// the living ones in construction order.
#include <Engine/ApiImpl/MapViewImpl.h>

#include <algorithm>
#include <vector>

namespace qortest {

class WalkedMapView : public qorImpl::CMapView {
public:
    WalkedMapView()
    {
        Living().push_back(this);
        qorImpl::CMapView::SetWalkSeam([](const pz::function<bool, qorImpl::CMapView*>& action) {
            // A copy: a visit may end a view.
            const std::vector<WalkedMapView*> views = Living();
            for (WalkedMapView* view : views)
                if (!action(view))
                    return false;
            return true;
        });
    }
    ~WalkedMapView() override
    {
        std::vector<WalkedMapView*>& views = Living();
        views.erase(std::remove(views.begin(), views.end(), this), views.end());
        if (views.empty())
            qorImpl::CMapView::SetWalkSeam(nullptr);
    }

private:
    static std::vector<WalkedMapView*>& Living()
    {
        static std::vector<WalkedMapView*> views;
        return views;
    }
};

} // namespace qortest
