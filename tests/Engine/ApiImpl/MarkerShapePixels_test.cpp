// One polygon marker tile of three real countries (Natural Earth's low-resolution outlines, read
// with shapelib): the tile's triangles filled by the software draw context against the same
// clipped rings filled by cairo. Wrong, missing or overlapping triangles show as pixels off.
#include "support/FakeSdkFixture.h"
#include "support/FakeSdkServices.h"
#include "support/ImageCompare.h"
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/MarkerCollectionCore.h>
#include <Engine/ApiImpl/MarkerDataProviders.h>
#include <Platform/Graphics/SoftDrawContext.h>
#include <QTreeTools/QTreeDef.h>
#include <ShapeReader/ShapeReader.h>

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace MarkerShapePixels_test {

using Point = pz::Vec2<int>;
constexpr int kSize = 512;
const char* const kShapes = "/usr/lib/python3/dist-packages/geopandas/datasets/naturalearth_lowres/naturalearth_lowres";

// The rings of the named countries, in degrees (x longitude, y latitude).
std::vector<std::vector<std::pair<double, double>>> Rings(const std::vector<std::string>& names)
{
    std::vector<std::vector<std::pair<double, double>>> out;
    std::vector<shapereader::TShapeRecord> records;
    std::string error;
    if (!shapereader::ReadPolygons(kShapes, {"name"}, records, error))
        return out;
    for (const shapereader::TShapeRecord& record : records) {
        if (std::find(names.begin(), names.end(), record.values[0]) == names.end())
            continue;
        for (shapereader::TShapeRing ring : record.rings) {
            // The file closes each ring; the marker closes it again itself.
            if (!ring.empty())
                ring.pop_back();
            out.push_back(ring);
        }
    }
    return out;
}

class MarkerShapePixels : public qortest::FakeSdkTest {
protected:
    void SetUp() override
    {
        FakeSdkTest::SetUp();
        m_registry = std::make_unique<qortest::ScopedRegistry>();
        m_tileId = qttools::CQTOps::m_QTDefs.GetTileId64_Shifted(Point(1 << 22, 1 << 22), 12);
        qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(m_tileId, m_e);
    }
    void TearDown() override
    {
        m_tile.reset();
        m_provider.reset();
        m_core.reset();
        m_markers.clear();
        m_registry.reset();
        FakeSdkTest::TearDown();
    }
    // The tile of the countries' rings laid over the degrees (west, north)-(east, south), which
    // reach past the tile on every side so that the tile cuts them.
    pz::vector<pz::shared_ptr<qorImpl::CDataProvider_Polygons::TTile::TPolygon>>
    Build(const std::vector<std::vector<std::pair<double, double>>>& rings, double west, double north, double east,
          double south)
    {
        m_core = qorImpl::CMarkerCollectionCore::Create(qor::MT_Polygon);
        const double w = m_e.right - m_e.left, h = m_e.bottom - m_e.top;
        for (const auto& ring : rings) {
            m_markers.emplace_back();
            for (const auto& d : ring) {
                const Point p(m_e.left + int(std::lround((d.first - west) / (east - west) * w)),
                              m_e.top + int(std::lround((north - d.second) / (north - south) * h)));
                EXPECT_EQ(m_markers.back().AddCoordinate(qorImpl::CCoordinates(p, 0.0), -1, 0), 0);
            }
            EXPECT_TRUE(m_core->AddMarker(m_markers.back()));
        }
        m_provider = pz::make_shared<qorImpl::CDataProvider_Polygons>(m_core);
        m_tile = m_provider->CreateTile(m_tileId);
        m_provider->Process(m_tile, pz::BinMem());
        return static_cast<qorImpl::CDataProvider_Polygons::TTile&>(*m_tile).GetPolygons();
    }
    Point Pixel(const Point& p) const
    {
        return Point(int((int64_t(p.x) - m_e.left) * kSize / (m_e.right - m_e.left)),
                     int((int64_t(p.y) - m_e.top) * kSize / (m_e.bottom - m_e.top)));
    }
    static uint32_t ColourOf(size_t i)
    {
        static const uint32_t colours[] = {0xFF2040C0u, 0xFF30A050u, 0xFFC08020u, 0xFF9030B0u};
        return colours[i % 4];
    }
    // The polygons' triangles by the software draw context, and their rings by cairo; both on
    // white, without anti-aliasing, the same pixel coordinates.
    void Compare(const pz::vector<pz::shared_ptr<qorImpl::CDataProvider_Polygons::TTile::TPolygon>>& polygons)
    {
        pz::SoftDrawContext24 dc;
        ASSERT_TRUE(dc.Create(kSize, kSize, pz::Offscreen::otMemory));
        dc.SetPen(pz::DrawContext::psNull, 1, 0, pz::DrawContext::pcsRound, pz::DrawContext::pjsRound);
        dc.SetBrush(pz::DrawContext::bsSolid, int32(0xFFFFFFFFu));
        const Point all[] = {{0, 0}, {kSize, 0}, {kSize, kSize}, {0, kSize}, {0, 0}};
        ASSERT_TRUE(dc.Polygon(all, 5));

        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize);
        cairo_t* cr = cairo_create(surface);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        // One colour a marker: neighbouring countries show where their pieces overlap.
        std::map<const qorImpl::CMarkerCore*, size_t> index;
        for (const qorImpl::CMarker& m : m_markers)
            index.emplace(m.GetCore(), index.size());
        for (const auto& shared : polygons) {
            const auto& polygon = *shared;
            const uint32_t c = ColourOf(index[polygon.marker.lock().get()]);
            dc.SetBrush(pz::DrawContext::bsSolid, int32(c));
            for (size_t t = 0; t + 2 < polygon.indexes.size(); t += 3) {
                const Point tri[] = {Pixel(polygon.vertices[polygon.indexes[t]]),
                                     Pixel(polygon.vertices[polygon.indexes[t + 1]]),
                                     Pixel(polygon.vertices[polygon.indexes[t + 2]]),
                                     Pixel(polygon.vertices[polygon.indexes[t]])};
                dc.Polygon(tri, 4);
            }
            cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
            cairo_new_path(cr);
            for (const Point& v : polygon.vertices) {
                const Point p = Pixel(v);
                cairo_line_to(cr, p.x, p.y);
            }
            cairo_close_path(cr);
            cairo_fill(cr);
        }
        cairo_surface_flush(surface);
        const qortest::RgbaImage expected =
            qortest::ToRgba(cairo_image_surface_get_data(surface), kSize, kSize, cairo_image_surface_get_stride(surface),
                            qortest::PixelFormat::BGRX32);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        const qortest::RgbaImage actual = qortest::ToRgba(dc);
        const qortest::ImageDifference d = qortest::CompareImages(actual, expected, 8);
        // Edges fall on other pixel centres in the two fills: 0.5 % of the pixels may differ.
        if (d.pixelsOff > kSize * kSize / 200) {
            EXPECT_TRUE(qortest::ImagesMatch(actual, expected, 8)) << d.pixelsOff << " pixels off";
        }
        // Not a blank tile compared with a blank tile: the countries cover much of it.
        const qortest::ImageDifference blank = qortest::CompareImages(qortest::RgbaImage(kSize, kSize, 255, 255, 255), expected, 8);
        EXPECT_GT(blank.pixelsOff, kSize * kSize / 10);
    }

    std::unique_ptr<qortest::ScopedRegistry> m_registry;
    dp::TTileId m_tileId = 0;
    pz::Envelope<int> m_e;
    pz::shared_ptr<qorImpl::CMarkerCollectionCore> m_core;
    pz::shared_ptr<qorImpl::CDataProvider_Polygons> m_provider;
    dp::TTilePtr m_tile;
    std::list<qorImpl::CMarker> m_markers;
};

TEST_F(MarkerShapePixels, ThreeCountriesFilledByTheirTrianglesAsByTheirRings)
{
    const auto rings = Rings({"Belgium", "Netherlands", "Luxembourg"});
    ASSERT_GE(rings.size(), 3u) << "Natural Earth's outlines (python3-geopandas) are missing";
    const auto polygons = Build(rings, 3.5, 53.0, 6.5, 49.7);
    ASSERT_GE(polygons.size(), 3u);
    Compare(polygons);
}

// Fiji's islands lie on both sides of the antimeridian: laid out on 177..182 degrees east, the
// western parts' rings end at the 180th meridian where the eastern ones start.
TEST_F(MarkerShapePixels, RingsAcrossTheAntimeridianMeetAtIt)
{
    auto rings = Rings({"Fiji"});
    ASSERT_GE(rings.size(), 2u);
    for (auto& ring : rings)
        for (auto& d : ring)
            if (d.first < 0)
                d.first += 360;
    const auto polygons = Build(rings, 177.5, -15.8, 180.6, -19.2);
    ASSERT_GE(polygons.size(), 2u);
    Compare(polygons);
}

} // namespace MarkerShapePixels_test
} // namespace
