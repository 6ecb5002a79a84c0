// Highlight contours on a real GL screen over the library's own layer factory: a style with the
// path and highlight layer templates, an SDK that makes the engine's lists (the contour paths are
// built from them), the main timer running (the download's answer is posted on it) and a map
// scheme whose line caps cover fully, so that lines keep their colour.
#include "support/FakeLandmarkList.h"
#include "support/FakeSdk.h"
#include "support/ImageCompare.h"
#include "support/MapSchemeFixture.h"
#include "support/MapTextureScheme.h"
#include "support/MapViewGLFixture.h"
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/PathCollection.h>
#include <Engine/ApiImpl/PathImpl.h>
#include <Engine/SDK/SDKHttp.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Graphics/SoftDrawContext.h>
#include <Platform/Utils/Platform.h>
#include <StyleWriter/StyleWriter.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace HighlightContoursGL_test {

constexpr int kSize = 64;
constexpr double kUnits = 3200000.0; // engine units per degree

using Landmarks = qortest::FakeLandmarkList;

class HighlightContoursGL : public qortest::MapViewGLTest {
protected:
    void SetUp() override
    {
        qortest::MapViewGLTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        MakeScene(true);
        AdoptApiHandle();
        m_sdk = std::make_unique<qortest::ScopedFakeSdk>();
        ASSERT_NE(pz::Platform::GetMainTimer(true), nullptr);
        // Line caps of full coverage: the lines keep their colour and hard edges.
        QImage solid(qortest::MapTextureScheme::kCapWidth, qortest::MapTextureScheme::kCapHeight, QImage::Format_ARGB32);
        solid.fill(QColor(255, 255, 255, 255));
        const std::string png = qortest::MapTextureScheme::Png(solid);
        std::map<std::string, std::string> caps;
        for (int cap = 0; cap < 3; ++cap)
            caps[qortest::MapTextureScheme::CapName(cap)] = png;
        const std::string scheme = qortest::MapTextureScheme::File({}, caps);
        ASSERT_TRUE(m_dir.isValid());
        const QString path = m_dir.filePath("MapScheme.proto");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(scheme.data(), qint64(scheme.size())), qint64(scheme.size()));
        file.close();
        qortest::ClearMapSchemeStatics();
        // The process keeps the scheme weakly: the fixture holds it.
        m_scheme = mapcustomization::CMapSchemeResource::Instance(reinterpret_cast<const char16_t*>(path.utf16()));
        ASSERT_TRUE(m_scheme);
    }
    void TearDown() override
    {
        CSDKHttpEngine::RemoveSenders();
        qortest::MapViewGLTest::TearDown();
    }
    void ReleaseBeforeRegistry() override
    {
        m_sdk.reset();
        m_scheme.reset();
        qortest::ClearMapSchemeStatics();
    }

    // A screen of the view under a white style of these layer templates, whose bytes are kept in
    // m_style; null (with a failure) when any step fails.
    qorImpl::CScreen* Shown(std::initializer_list<const char*> layers)
    {
        qorImpl::CScreen* screen = Make(Host(false, kSize, kSize));
        EXPECT_NE(screen, nullptr);
        if (!screen)
            return nullptr;
        EXPECT_EQ(m_view->AttachRenderingArea(*screen, *m_camera, {0.f, 0.f, 1.f, 1.f}), 0);
        m_view->GetRenderState()->m_cursorRenderEnabled = 0;
        std::string error;
        const bool written = stylewriter::WriteStyle(
            stylewriter::BackgroundStyleDescription(0xFFFFFFFFu, std::vector<std::string>(layers.begin(), layers.end())),
            m_style, error);
        EXPECT_TRUE(written) << error;
        if (!written || !SetStyleAgain())
            return nullptr;
        return screen;
    }
    bool SetStyleAgain()
    {
        const int result = m_view->SetMapStyle(qorImpl::CDataBuffer(m_style.data(), m_style.size()), false);
        EXPECT_EQ(result, 0);
        return result == 0;
    }

    QTemporaryDir m_dir;
    std::string m_style;
    pz::shared_ptr<mapcustomization::CMapSchemeResource> m_scheme;
    std::unique_ptr<qortest::ScopedFakeSdk> m_sdk;
};

// Extra info of a landmark whose one contour is downloaded (its map version is not the open
// map's): the loopback sender's answer is the contour.
void AddContourLandmark(Landmarks& list, const char16_t* name, double lat, double lon)
{
    qortest::FakeLandmark* landmark = list.Add();
    landmark->SetName(qorImpl::CString(name, -1));
    landmark->GetCoordinates().Set(lat, lon, 0.0);
    for (const char* e : {"xq_n_contours = 1", "xq_map_version = 999", "xq_obj_type = 255",
                          "xq_display_box = 7 45 11 47", "xq_contour_IDs = BAMCARAAAAA="})
        landmark->GetExtraInfo().ToStd().push_back(qor::String(e));
}

// The software drawing of lines of a width in pixels that run past the view's edges (their ends
// stay out of sight): each line, sampled in engine units and placed on the screen by the view's
// own transform, filled as one band polygon.
qortest::RgbaImage SoftwareLines(const qorImpl::CMapView& view, const std::vector<std::vector<pz::Vec2<int>>>& lines,
                                 double width, uint32_t colour)
{
    pz::SoftDrawContext32 dc;
    EXPECT_TRUE(dc.Create(kSize, kSize, pz::Offscreen::otMemory));
    {
        pz::Offscreen::PLock lock(dc);
        std::memset(dc.GetImage(), 0xFF, size_t(dc.GetStride()) * size_t(dc.GetHeight()));
    }
    EXPECT_TRUE(dc.Save());
    dc.SetPen(pz::DrawContext::psNull, 1, 0, pz::DrawContext::pcsRound, pz::DrawContext::pjsRound);
    dc.SetBrush(pz::DrawContext::bsSolid, int32(colour));
    constexpr int kSamples = 32;
    const double h = width / 2;
    for (const auto& line : lines) {
        // Two-point lines: the contours here are single segments.
        std::vector<std::pair<double, double>> at;
        for (int i = 0; i <= kSamples; ++i) {
            const double t = double(i) / kSamples;
            const pz::Vec2<int> p(int(line[0].x + (line[1].x - line[0].x) * t), int(line[0].y + (line[1].y - line[0].y) * t));
            qor::XyType<int> xy;
            EXPECT_EQ(view.TransformWgsToScreen(xy, qorImpl::CCoordinates(p, 0.0)), 0);
            at.emplace_back(xy.x, xy.y);
        }
        std::vector<pz::Vec2<int>> left, right;
        for (size_t i = 0; i < at.size(); ++i) {
            const auto& a = at[i == 0 ? 0 : i - 1];
            const auto& b = at[i + 1 < at.size() ? i + 1 : i];
            const double dx = b.first - a.first, dy = b.second - a.second, length = std::hypot(dx, dy);
            const double ux = dx / length, uy = dy / length;
            const double x = at[i].first, y = at[i].second;
            left.emplace_back(int(std::lround(x - uy * h)), int(std::lround(y + ux * h)));
            right.emplace_back(int(std::lround(x + uy * h)), int(std::lround(y - ux * h)));
        }
        std::vector<pz::Vec2<int>> band(left.begin(), left.end());
        band.insert(band.end(), right.rbegin(), right.rend());
        band.push_back(band.front());
        EXPECT_TRUE(dc.Polygon(band.data(), uint32(band.size())));
    }
    return qortest::ToRgba(dc);
}

// Each pixel of one image inside the colour range, widened by tolerance, of the other image's
// pixels at most one pixel away, both ways: the view's transform places the reference in whole
// pixels, while GL draws the lines at sub-pixel positions into the tile textures, whose filtering
// onto the globe blends the pixels along their edges.
bool WithinAPixel(const qortest::RgbaImage& a, const qortest::RgbaImage& b, int tolerance)
{
    const auto covered = [tolerance](const qortest::RgbaImage& x, const qortest::RgbaImage& y) {
        for (int row = 0; row < x.height; ++row)
            for (int col = 0; col < x.width; ++col)
                for (int c = 0; c < 3; ++c) {
                    int low = 255, high = 0;
                    for (int r = std::max(row - 1, 0); r <= std::min(row + 1, y.height - 1); ++r)
                        for (int k = std::max(col - 1, 0); k <= std::min(col + 1, y.width - 1); ++k) {
                            low = std::min(low, int(y.At(k, r)[c]));
                            high = std::max(high, int(y.At(k, r)[c]));
                        }
                    const int v = x.At(col, row)[c];
                    if (v < low - tolerance || v > high + tolerance)
                        return false;
                }
        return true;
    };
    return a.width == b.width && a.height == b.height && covered(a, b) && covered(b, a);
}

// Two highlighted landmarks, each with a downloaded contour (a line along a parallel and one along
// a meridian through the view), reach the screen through the provider, the view's path collection
// and the factory's path layer, as the software drawing of the same lines shows them; the
// highlight's deactivation clears them.
TEST_F(HighlightContoursGL, ContoursOfTwoLandmarksMatchTheSoftwareDrawing)
{
    qorImpl::CScreen* screen = Shown({"paths", "highlighted_lmks"});
    ASSERT_NE(screen, nullptr);
    const qortest::RgbaImage white(kSize, kSize, 255, 255, 255);
    ASSERT_TRUE(qortest::ImagesMatch(SettledFrame(*screen), white, 0, "HighlightContoursGL_before"));
    // The default camera looks at about 46 N, 9 E, some 4 degrees across: both lines cross the view.
    // The parallel keeps clear of the globe's tile edges (one runs at 45.952 N): a line whose
    // width reaches into the neighbour tile leaves that border drawn after its removal.
    const std::vector<std::vector<pz::Vec2<int>>> lines = {
        {{int(6.0 * kUnits), int(46.3 * kUnits)}, {int(12.0 * kUnits), int(46.3 * kUnits)}},
        {{int(8.0 * kUnits), int(44.0 * kUnits)}, {int(8.0 * kUnits), int(48.0 * kUnits)}}};
    std::vector<CSDKHttpEngine::TOperationObserver> observers;
    CSDKHttpEngine::SetContourSender([&](const uint32&, const pz::vector<uint32>&, const pz::vector<uint32>&,
                                         const pz::vector<uint8>&, pz::vector<uint32>& parts,
                                         pz::vector<pz::Vec2<int>>& points, uint64,
                                         qorImpl::TOffboardDataTransferStatistics*,
                                         CSDKHttpEngine::TOperationObserver observer) {
        const std::vector<pz::Vec2<int>>& line = lines[observers.size() % lines.size()];
        points.insert(points.end(), line.begin(), line.end());
        parts.push_back(uint32(points.size()));
        observers.push_back(observer);
        return true;
    });
    Landmarks list;
    AddContourLandmark(list, u"Park", 46.0, 9.0);
    AddContourLandmark(list, u"Lake", 46.0, 8.0);
    qor::RenderSettings<> settings;
    settings.options = 2;
    settings.innerColor = settings.outerColor = qor::Rgba(40, 200, 90, 255);
    // round(1.016 mm x 160 dpi / 2.54) = 64 style units, which the line layer draws 4 pixels wide.
    settings.innerSizeMM = 1.016;
    settings.outerSizeMM = 0.0;
    ASSERT_EQ(m_view->ActivateHighlight(list, settings, 3), 0);
    ASSERT_EQ(observers.size(), 2u);
    for (const auto& observer : observers)
        observer.Complete(0);
    pz::Platform::GetMainTimer(true)->TimerEvent();
    ASSERT_EQ(m_view->PathCollection()->GetCount(), 2);

    const qortest::RgbaImage expected = SoftwareLines(*m_view, lines, 4.0, 0x5AC828u);
    const qortest::RgbaImage frame = SettledFrame(*screen);
    // Compared in full first, so that a mismatch leaves its pictures; only pixel edges may differ.
    const testing::AssertionResult exact = qortest::ImagesMatch(frame, expected, 2, "HighlightContoursGL");
    if (!exact) {
        EXPECT_TRUE(WithinAPixel(frame, expected, 2)) << exact.message();
    }

    EXPECT_EQ(m_view->DeactivateHighlight(3), 0);
    EXPECT_EQ(m_view->PathCollection()->GetCount(), 0);
    EXPECT_TRUE(qortest::ImagesMatch(SettledFrame(*screen), white, 0, "HighlightContoursGL_cleared"));
}

// A path a pixel beside an edge of the globe's tiles: the tile it lies in draws it, and so does the
// tile across the edge, where the line's width reaches. Removed, it leaves both tiles plain
// background, as the software drawing shows. The view shows level-6 tiles, 0.9376 degrees across
// (a pixel is 1/16 degree); 46.8896 N and 9.3952 E are also edges of the level-5 tiles, where the
// two tiles beside the edge hold their data apart, 45.952 N only of level 6.
TEST_F(HighlightContoursGL, PathBesideATileEdgeLeavesNoStripWhenRemoved)
{
    qorImpl::CScreen* screen = Shown({"paths"});
    ASSERT_NE(screen, nullptr);
    const qortest::RgbaImage white(kSize, kSize, 255, 255, 255);
    ASSERT_TRUE(qortest::ImagesMatch(SettledFrame(*screen), white, 0, "PathBesideATileEdge_before"));

    const qor::Rgba colour(40, 200, 90, 255);
    std::vector<qorImpl::CPath*> made;
    const auto add = [&](double lat0, double lon0, double lat1, double lon1) {
        auto* list = new qorImpl::CPath::TCoordinateList();
        list->AppendItem(qorImpl::CCoordinates(lat0, lon0, 0));
        list->AppendItem(qorImpl::CCoordinates(lat1, lon1, 0));
        made.push_back(new qorImpl::CPath(*list, nullptr, true));
        list->Release();
        // 1.016 mm at 160 dpi: the line layer draws it 4 pixels wide.
        EXPECT_EQ(m_view->PathCollection()->AddPath(*made.back(), colour, colour, 0.0, 1.016), 0);
        return made.back();
    };
    // A short path in a corner stays, so that the collection never empties (an empty one is cleared
    // whole, not by zone) and the layer has drawn a line before the first case.
    const std::vector<pz::Vec2<int>> anchor = {{int(7.3 * kUnits), int(47.75 * kUnits)},
                                               {int(7.6 * kUnits), int(47.75 * kUnits)}};
    add(47.75, 7.3, 47.75, 7.6);
    const qortest::RgbaImage anchored = SoftwareLines(*m_view, {anchor}, 4.0, 0x5AC828u);
    // The frame where the anchor is drawn, within two pixels of it; plain background elsewhere.
    const auto plainButAnchor = [&anchored, &white](const qortest::RgbaImage& frame) {
        qortest::RgbaImage expected = white;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                for (int r = std::max(y - 2, 0); r <= std::min(y + 2, kSize - 1); ++r)
                    for (int k = std::max(x - 2, 0); k <= std::min(x + 2, kSize - 1); ++k)
                        if (anchored.At(k, r)[0] != 255)
                            std::memcpy(expected.At(x, y), frame.At(x, y), 4);
        return expected;
    };
    {
        const qortest::RgbaImage frame = SettledFrame(*screen);
        ASSERT_TRUE(WithinAPixel(frame, anchored, 2));
        ASSERT_TRUE(qortest::ImagesMatch(frame, plainButAnchor(frame), 0, "PathBesideATileEdge_anchor"));
    }

    struct Case {
        const char* name;
        double lat0, lon0, lat1, lon1; // degrees
    };
    const Case cases[] = {
        {"meridian_east_of_level5_edge", 44.0, 9.3952 + 0.05, 48.0, 9.3952 + 0.05},
        {"meridian_west_of_level5_edge", 44.0, 9.3952 - 0.05, 48.0, 9.3952 - 0.05},
        {"parallel_north_of_level5_edge", 46.8896 + 0.05, 6.0, 46.8896 + 0.05, 12.0},
        {"parallel_south_of_level5_edge", 46.8896 - 0.05, 6.0, 46.8896 - 0.05, 12.0},
        {"parallel_north_of_level6_edge", 45.952 + 0.05, 6.0, 45.952 + 0.05, 12.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qorImpl::CPath* path = add(c.lat0, c.lon0, c.lat1, c.lon1);
        const std::vector<std::vector<pz::Vec2<int>>> lines = {
            anchor, {{int(c.lon0 * kUnits), int(c.lat0 * kUnits)}, {int(c.lon1 * kUnits), int(c.lat1 * kUnits)}}};
        const qortest::RgbaImage expected = SoftwareLines(*m_view, lines, 4.0, 0x5AC828u);
        const std::string name = std::string("PathBesideATileEdge_") + c.name;
        // As added, and with every tile drawn afresh (the style set again), so that the tile across
        // the edge has the line's border whatever drew it first.
        for (const char* when : {"_added", "_redrawn"}) {
            if (when[1] == 'r') {
                ASSERT_TRUE(SetStyleAgain());
            }
            const qortest::RgbaImage frame = SettledFrame(*screen);
            const testing::AssertionResult exact = qortest::ImagesMatch(frame, expected, 2, name + when);
            if (!exact) {
                EXPECT_TRUE(WithinAPixel(frame, expected, 2)) << when << ": " << exact.message();
            }
        }
        EXPECT_EQ(m_view->PathCollection()->RemovePath(*path), 0);
        const qortest::RgbaImage removed = SettledFrame(*screen);
        EXPECT_TRUE(qortest::ImagesMatch(removed, plainButAnchor(removed), 0, name + "_removed"));
    }
    m_view->PathCollection()->RemoveAllPaths();
    for (qorImpl::CPath* path : made)
        path->Release();
}
} // namespace HighlightContoursGL_test
} // namespace
