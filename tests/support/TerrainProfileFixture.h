#pragma once
// qortest::TerrainProfileTest: a map view whose text renderer is the glyph renderer over the
// installed DejaVu faces (size 12, regular), which records the highlights it is asked for, an SDK
// that makes the engine's landmarks, and a route with a terrain profile of the test's making
// (TerrainProfileRoute.h) behind the engine's API route.
#include "support/EngineLandmark.h"
#include "support/FontFolder.h"
#include "support/MapViewFixture.h"
#include "support/NullFontRenderer.h"
#include "support/TerrainProfileRoute.h"
#include <API/RenderSettings.h>
#include <API/RouteTerrainProfile.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qortest {

// The view's text renderer: nothing of its own but the glyph renderer behind it.
class GlyphFonts : public NullFontRenderer {
public:
    pz::FontRenderer* GetInternalFontRenderer() override { return glyphs; }
    pz::FontRenderer* glyphs = nullptr;
};

// A landmark of a highlight as the view handed it over.
struct TProfilePlace {
    std::u16string description;
    int icon = -1;
    double latitude = 0, longitude = 0;
};

struct TProfileHighlight {
    std::vector<TProfilePlace> places;
    qor::RenderSettings<> settings;
    short id = -1;
};

class ProfileMapView : public StyledMapView {
public:
    using StyledMapView::StyledMapView;
    renderer::IFontRenderer* GetFontRenderer() const override { return fonts; }
    using StyledMapView::ActivateHighlight;
    int ActivateHighlight(const qor::IList<qor::ILandmark>& items, const qor::RenderSettings<>& settings,
                          short id) override
    {
        TProfileHighlight heard;
        heard.settings = settings;
        heard.id = id;
        for (int i = 0; i < items.GetCount(); ++i) {
            const qor::ILandmark* item = items.GetItem(i);
            TProfilePlace place;
            if (const auto* engine = dynamic_cast<const qorImpl::CLandmark*>(item)) {
                const pz::StringW& text = engine->GetDescription();
                place.description.assign(text.GetPtr(), text.GetLength());
                place.icon = engine->GetIcon().GetUid();
            }
            if (item) {
                const qorImpl::CCoordinates at(item->GetCoordinates());
                place.latitude = at.GetLatitude();
                place.longitude = at.GetLongitude();
            }
            heard.places.push_back(place);
        }
        highlights.push_back(heard);
        return StyledMapView::ActivateHighlight(items, settings, id);
    }
    renderer::IFontRenderer* fonts = nullptr;
    std::vector<TProfileHighlight> highlights;
};

class TerrainProfileTest : public MapViewTest {
protected:
    void SetUp() override
    {
        MapViewTest::SetUp();
        m_previousSdk = qor::SDKPtr;
        qor::SDKPtr = &m_sdk;
        m_folder = std::make_unique<ScopedFolder>("terrain");
        m_glyphs = LoadLinkedRenderer(*m_folder, 12);
        ASSERT_TRUE(m_glyphs) << "the installed DejaVu faces";
        m_fonts.glyphs = m_glyphs.get();
        auto view = std::make_unique<ProfileMapView>(qor::Listener<qor::IMapViewListener>(&m_listener));
        view->fonts = &m_fonts;
        ASSERT_TRUE(view->Init());
        m_profileView = view.get();
        m_view = std::move(view);
        m_route = TerrainProfileRoute::Make();
        m_apiRoute = std::make_unique<qorImpl::CRoute>(m_route);
        for (const float boundary : {-16.f, -10.f, -7.f, -4.f, -1.f, 1.f, 4.f, 7.f, 10.f, 16.f})
            m_steepCategories.AppendItem(boundary);
    }
    void TearDown() override
    {
        m_apiRoute.reset();
        m_route.reset();
        m_view.reset();
        m_glyphs.reset();
        m_folder.reset();
        // The defaults the handles made go as at the SDK's shut-down.
        m_sdk.RunCleanups();
        qor::SDKPtr = m_previousSdk;
        MapViewTest::TearDown();
    }
    // A hilly route of 10 km, 234.4 m to 1260.6 m (knots at 0, 2.5, 5, 7.5 and 10 km). It ends
    // on the 200 m line of its scale, so that the picture's last column holds no slope: the draw
    // context leaves the partial pixels of an edge running into the image's right side empty.
    void Hilly()
    {
        m_route->knots = {{0, 234.4f}, {2500, 1260.6f}, {5000, 800.0f}, {7500, 1100.0f}, {10000, 200.0f}};
        m_route->minElevation = 234.4f;
        m_route->maxElevation = 1260.6f;
        m_route->totalUp = 1326.2f;
        m_route->totalDown = 1160.6f;
    }
    int Render(qor::IBitmap& bitmap, int startDistance, int endDistance, int startX, int endX)
    {
        return m_view->RenderRouteTerrainProfile(*m_apiRoute, bitmap, m_steepCategories, startDistance, endDistance,
                                                 startX, endX);
    }

    EngineLandmarkSdk m_sdk;
    decltype(qor::SDKPtr) m_previousSdk = nullptr;
    std::unique_ptr<ScopedFolder> m_folder;
    std::unique_ptr<pz::FontRenderer> m_glyphs;
    GlyphFonts m_fonts;
    ProfileMapView* m_profileView = nullptr;
    pz::shared_ptr<TerrainProfileRoute> m_route;
    std::unique_ptr<qorImpl::CRoute> m_apiRoute;
    qorImpl::CListImpl<float, float> m_steepCategories;
};

} // namespace qortest
