// The map item's picture over the engine's own SDK: a map of one square area, a style painting the
// sea one colour and the area another, and the camera straight above a point south of the area.
// After the map is at rest the window's picture must show the area where a camera of that height
// and field of view sees it: in the upper half (a picture mirrored upside down fails), at twice
// the size in device pixels when the window's scale factor is 2.
#include "support/ImageCompare.h"
#include "support/QmlSdkDataTree.h"
#include "support/SpinEvents.h"
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <MapWriter/RoutingMapWriter.h>
#include <Renderer/FontRenderer.h>
#include <StyleWriter/StyleWriter.h>
#include <mapservicedata.h>
#include <mapview.h>
#include <xqmanager.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQuickView>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace {
namespace mapviewpixels_test {

// Colours as the style gives them, 0xAABBGGRR.
constexpr uint32_t kSea = 0xFF806020u;
constexpr uint32_t kLand = 0xFF30C0E0u;

// The window in logical pixels.
constexpr int kWidth = 320, kHeight = 240;

// The camera: straight above this point, north up, at API zoom level 49. That level is scene zoom
// 49 x 20 / 98 = 10, whose reference altitude is 12 x f x 2^(20 - 10) metres; the view's details
// quality (2, the default) makes the altitude factor f 2 and the half vertical field of view 22.5
// degrees. The engine's globe has a radius of 6,371,000 metres.
constexpr double kCameraLat = 25.02, kCameraLon = 14.99;
constexpr int kZoom = 49;
constexpr double kAltitude = 12.0 * 2.0 * 1024.0;
constexpr double kHalfFovDeg = 22.5;
constexpr double kEarthRadius = 6371000.0;

// The area, in degrees: north of the camera's point, so above the picture's centre.
constexpr double kSouth = 25.036, kNorth = 25.08, kWest = 14.97, kEast = 15.015;

// Tolerances. The area is drawn into tile textures laid over the globe, so its edges are
// filtered: pixels within kEdgeBand device pixels of an expected edge are not compared. Every
// other pixel must have the style's colour within kColourTolerance per channel.
constexpr double kEdgeBand = 2.0;
constexpr int kColourTolerance = 6;
// The box of the area's pixels at scale factor 2 is twice the box at 1, within this many device
// pixels on each side.
constexpr int kDoublingTolerance = 2;

constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;

struct Vec3 {
    double x, y, z;
};
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator*(double s, Vec3 a) { return {s * a.x, s * a.y, s * a.z}; }
double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The reference picture, by ray casting: the camera's rays through the pixel centres meet the
// globe, and a ray whose ground point lies in the area's degrees sees the area. A pinhole camera
// of focal length (H / 2) / tan(22.5 degrees) in device pixels, looking down at the globe's centre.
class Camera {
public:
    Camera(int width, int height) : m_w(width), m_h(height), m_f(0.5 * height / std::tan(kHalfFovDeg * kRad))
    {
        const double lat = kCameraLat * kRad, lon = kCameraLon * kRad;
        m_up = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
        m_east = {-std::sin(lon), std::cos(lon), 0.0};
        m_north = {-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon), std::cos(lat)};
        m_eye = (kEarthRadius + kAltitude) * m_up;
    }
    // Whether the ground seen at the picture point (x, y) (device pixels, origin top left) lies in
    // the area; false for a ray that misses the globe.
    bool SeesArea(double x, double y) const
    {
        const Vec3 ray = -1.0 * m_up + ((x - 0.5 * m_w) / m_f) * m_east + ((0.5 * m_h - y) / m_f) * m_north;
        // |eye + t ray| = R, the nearer root.
        const double a = Dot(ray, ray), b = 2 * Dot(m_eye, ray), c = Dot(m_eye, m_eye) - kEarthRadius * kEarthRadius;
        const double disc = b * b - 4 * a * c;
        if (disc < 0)
            return false;
        const Vec3 p = m_eye + ((-b - std::sqrt(disc)) / (2 * a)) * ray;
        const double lat = std::asin(std::max(-1.0, std::min(1.0, p.z / kEarthRadius))) / kRad;
        const double lon = std::atan2(p.y, p.x) / kRad;
        return lat >= kSouth && lat <= kNorth && lon >= kWest && lon <= kEast;
    }

private:
    int m_w, m_h;
    double m_f;
    Vec3 m_up{}, m_east{}, m_north{}, m_eye{};
};

void Paint(unsigned char* px, uint32_t colour)
{
    px[0] = colour & 0xFF;
    px[1] = colour >> 8 & 0xFF;
    px[2] = colour >> 16 & 0xFF;
    px[3] = 255;
}

bool Near(const unsigned char* px, uint32_t colour)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(px[c]) - int(colour >> (8 * c) & 0xFF)) > kColourTolerance)
            return false;
    return true;
}

struct Box {
    int left = 0, top = 0, right = -1, bottom = -1; // inclusive; right < left: empty
    bool Empty() const { return right < left || bottom < top; }
};

// The smallest box around the pixels of the colour.
Box BoxOf(const qortest::RgbaImage& image, uint32_t colour)
{
    Box box{image.width, image.height, -1, -1};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (Near(image.At(x, y), colour)) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

// The expected picture; pixels near an edge of the area take the actual picture's value, so that
// only they escape the comparison.
qortest::RgbaImage Expected(const qortest::RgbaImage& actual)
{
    const Camera camera(actual.width, actual.height);
    qortest::RgbaImage expected(actual.width, actual.height);
    for (int y = 0; y < actual.height; ++y)
        for (int x = 0; x < actual.width; ++x) {
            const bool area = camera.SeesArea(x + 0.5, y + 0.5);
            bool edge = false;
            for (double dy : {-kEdgeBand, 0.0, kEdgeBand})
                for (double dx : {-kEdgeBand, 0.0, kEdgeBand})
                    edge = edge || camera.SeesArea(x + 0.5 + dx, y + 0.5 + dy) != area;
            unsigned char* px = expected.At(x, y);
            if (edge)
                std::copy(actual.At(x, y), actual.At(x, y) + 4, px);
            else
                Paint(px, area ? kLand : kSea);
        }
    return expected;
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    return bool(out.write(bytes.data(), std::streamsize(bytes.size())));
}

// The area's type in the map, which the style's area layer selects (style value 54).
constexpr uint32_t kAreaType = 7;

// The style: the sea as the background, then a map area layer filling areas of the type in their
// colour (paint property 21, a single stop at zoom 0: the same colour at every zoom).
std::string StyleJson()
{
    const auto colour = [](uint32_t c) { return "[{\"21:nested\": [{\"22:nested\": [{\"57:uint32\": 0, \"23:nested\": "
                                                "[{\"1:uint32\": 0, \"10:uint32\": " + std::to_string(c) + "}]}]}]}]"; };
    return "{\"root\": {\"5:nested\": [{\"7:nested\": [{\"1:uint32\": 1, \"8:nested\": [{\"9:nested\": ["
           "{\"1:uint32\": 1, \"2:string\": \"background\", \"40:string\": \"background\", \"20:nested\": " +
           colour(kSea) + "}, "
           "{\"1:uint32\": 2, \"2:string\": \"land\", \"39:string\": \"map\", \"40:string\": \"polygon\", "
           "\"54:uint32\": " + std::to_string(kAreaType) + ", \"20:nested\": " + colour(kLand) + "}]}]}]}]}}";
}

// The map grid: 1/3,200,000 degree units; 6 x 3 tiles of 192,020,480 units at level 0, from
// (-180, -90) eastwards and northwards, halved at every level.
constexpr double kUnitsPerDegree = 3200000.0;
constexpr int64_t kGridLeft = -576000000, kGridSouth = -288000000, kRootSide = 192020480;
// The levels whose tiles hold the area: the view's tiles at zoom 49 are of level 10 about the
// centre (coarser further out), and a deeper tile shows its nearest ancestor's areas.
constexpr int kAreaLevels[] = {6, 7, 8, 9, 10};

// The map: a region whose tile at each of those levels holds the area as one polygon, in map units
// from the tile's western and northern edges; tiles of level 6 and deeper live in region maps. The
// world map has a tile section, if an empty one: the map reader's storage opens only over one.
// Empty when the area does not lie in one tile.
std::string MapJson()
{
    const int64_t west = std::llround(kWest * kUnitsPerDegree), east = std::llround(kEast * kUnitsPerDegree);
    const int64_t south = std::llround(kSouth * kUnitsPerDegree), north = std::llround(kNorth * kUnitsPerDegree);
    std::string tiles;
    uint32_t mask = 0;
    for (int level : kAreaLevels) {
        const int64_t side = kRootSide >> level;
        const int64_t column = (west - kGridLeft) / side, row = (south - kGridSouth) / side;
        if ((east - kGridLeft) / side != column || (north - kGridSouth) / side != row)
            return "";
        const int64_t left = kGridLeft + column * side, top = kGridSouth + (row + 1) * side;
        const auto point = [&](int64_t x, int64_t y) {
            return "[" + std::to_string(x - left) + ", " + std::to_string(top - y) + "]";
        };
        tiles += std::string(tiles.empty() ? "" : ", ") + "{\"level\": " + std::to_string(level) +
                 ", \"column\": " + std::to_string(column) + ", \"row\": " + std::to_string(row) +
                 ", \"areas\": {\"polygons\": [{\"type\": " + std::to_string(kAreaType) + ", \"points\": [" +
                 point(west, south) + ", " + point(east, south) + ", " + point(east, north) + ", " + point(west, north) +
                 "]}], \"polylines\": []}}";
        mask |= 1u << level;
    }
    // Provider 12 from version 7.334 reads areas in the second format (the search developments
    // block); data type 4's level mask says where areas are stored.
    return R"({"worldMap": "Data/Res/WM_1_0.map", "sections": [{"id": 0, "baseValues": {"versionLow": 7,
        "versionHigh": 334, "provider": 12, "linkMaxPoints": 500, "addrMatchA": 65545, "addrMatchB": 65555,
        "detailedLevel": 12, "zoneLevel": 4, "elevation": {"scale": 0, "step": 0, "word": 0},
        "typeTables": {"roads": [], "areas": [], "pois": []}, "searchDevelopments": {"a": 0, "b": 0, "offset": 0},
        "dataTypes": [{"type": 0}, {"type": 1}, {"type": 2}, {"type": 3}, {"type": 4, "levelMask": )" +
           std::to_string(mask) + R"(}]}}, {"id": 10, "tiles": []}], "routing": {"regions": [{"file": "Data/Maps/Region1.cmap", "id": 1,
        "version": 7, "versionHigh": 334, "locationHead": 2, "tiles": [)" + tiles + "]}]}}";
}

// In a child: the engine's own SDK over a data tree holding the map and the style, the map item in a
// window, the camera placed; once the map is at rest, the picture against the reference. The box
// of the area's pixels goes to boxFile for the parent. Exits 0 when the picture matches.
void ShowTheArea(const std::string& boxFile)
{
    qortest::UseSdkDataTreeForQml();
    // The tree holds no font file: the text renderer starts without one (the map has no text).
    renderer::CFontRenderer::SetInitCallback([](pz::FontRenderer&) { return true; });
    const std::string root = std::getenv("QORVANE_DATA_PATH");
    std::string style, error;
    if (!stylewriter::WriteStyle(StyleJson(), style, error) ||
        !WriteFile(root + "/pixels.style", style)) {
        std::fprintf(stderr, "style: %s\n", error.c_str());
        std::_Exit(4);
    }
    // The tree's own maps give way to the area's.
    std::error_code ec;
    std::filesystem::remove_all(root + "/Data/Maps", ec);
    const std::string map = MapJson();
    mapwriter::TRoutingTree written;
    if (map.empty() || !mapwriter::WriteRoutingTree(map, root, written, error)) {
        std::fprintf(stderr, "map: %s\n", map.empty() ? "the area crosses a tile border" : error.c_str());
        std::_Exit(4);
    }
    std::string failure;
    {
        QQuickView view;
        auto* item = new Qorvane::MapView();
        item->setParentItem(view.contentItem());
        item->setSize(QSizeF(kWidth, kHeight));
        int frames = 0, tiles = -1, camera = -1;
        QElapsedTimer sinceFrame;
        QObject::connect(item, &Qorvane::MapView::mapRendered, [&](int d, int c) {
            ++frames;
            tiles = d;
            camera = c;
            sinceFrame.start();
        });
        view.resize(kWidth, kHeight);
        view.show();
        if (!qortest::SpinUntil([&frames] { return frames > 0; }, 20000))
            failure += " no first frame;";
        {
            Qorvane::ServicesManagerLocker lock;
            qor::IMapView* engineView = item->serviceData()->mapView();
            // The interface has no style or cursor setters yet: the engine's view has.
            auto* map = dynamic_cast<qorImpl::CMapView*>(engineView);
            if (!map)
                std::_Exit(5);
            const QString path = QString::fromStdString(root + "/pixels.style");
            if (map->SetMapStyleByPath(qorImpl::CString(reinterpret_cast<const char16_t*>(path.utf16()), path.size()),
                                       false) != 0)
                failure += " the style was refused;";
            // The cursor's cross would cover the middle of the picture.
            map->EnableCursorRender(false);
            const double heading = 0.0, pitch = 0.0;
            if (engineView->CenterOnCoordinates(qorImpl::CCoordinates(kCameraLat, kCameraLon, 0), &heading, &pitch, kZoom,
                                         qor::XyType<int>{0, 0}, qor::EAnimation(0),
                                         qor::Listener<qor::IProgressListener>(), 0) != 0)
                failure += " the camera was not placed;";
        }
        // At rest: tiles complete, camera stationary, and no frame asked for since.
        frames = 0;
        if (!qortest::SpinUntil(
                [&] { return frames > 0 && tiles == 0 && camera == 0 && sinceFrame.elapsed() > 1000; }, 60000))
            failure += " the map did not come to rest;";
        const QImage shot = view.grabWindow().convertToFormat(QImage::Format_RGBA8888);
        const qortest::RgbaImage actual =
            qortest::ToRgba(shot.constBits(), shot.width(), shot.height(), shot.bytesPerLine(), qortest::PixelFormat::RGBA32);
        const double scale = double(shot.width()) / kWidth;
        std::fprintf(stderr, "picture %dx%d, scale %g\n", shot.width(), shot.height(), scale);
        // Both render loops may run at once: each keeps its own pictures.
        const char* loopName = std::getenv("QSG_RENDER_LOOP");
        const std::string loop = loopName ? loopName : "default";
        const Box box = BoxOf(actual, kLand);
        if (box.Empty() || box.bottom >= actual.height / 2)
            failure += " the area is not in the upper half;";
        const ::testing::AssertionResult match = qortest::ImagesMatch(
            actual, Expected(actual), kColourTolerance, "MapViewPixels_" + loop + "_scale" + std::to_string(int(scale)));
        if (!match)
            failure += std::string(" ") + match.message();
        std::ofstream(boxFile) << box.left << ' ' << box.top << ' ' << box.right << ' ' << box.bottom << '\n';
        delete item;
    }
    std::fprintf(stderr, "%s\n", failure.c_str());
    std::exit(failure.empty() ? 0 : 1);
}

Box ReadBox(const std::string& path)
{
    Box box;
    std::ifstream(path) >> box.left >> box.top >> box.right >> box.bottom;
    return box;
}

TEST(MapViewPixelsDeathTest, AreaNorthOfTheCentreLiesInTheUpperHalfAndDoublesAtScaleFactorTwo)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no GL without a display";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The children write their boxes into a folder of this run, named to them through the
    // environment (a child runs this body again and finds it set).
    if (!std::getenv("QOR_PIXELS_BOX_DIR")) {
        std::string pattern = ::testing::TempDir() + "qor-pixels-XXXXXX";
        ASSERT_NE(::mkdtemp(&pattern[0]), nullptr);
        ::setenv("QOR_PIXELS_BOX_DIR", pattern.c_str(), 1);
    }
    const std::string folder = std::getenv("QOR_PIXELS_BOX_DIR");
    // Each child is a new process, so its application reads the scale factor from its start.
    const char* const factors[] = {"1", "2"};
    for (const char* factor : factors) {
        SCOPED_TRACE(std::string("QT_SCALE_FACTOR=") + factor);
        ::setenv("QT_SCALE_FACTOR", factor, 1);
        EXPECT_EXIT(ShowTheArea(folder + "/box" + factor), ::testing::ExitedWithCode(0), "");
    }
    ::unsetenv("QT_SCALE_FACTOR");
    const Box one = ReadBox(folder + "/box1"), two = ReadBox(folder + "/box2");
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    ::unsetenv("QOR_PIXELS_BOX_DIR");
    ASSERT_FALSE(one.Empty());
    // Device pixels: pixel i at factor 1 covers pixels 2i and 2i + 1 at factor 2.
    EXPECT_NEAR(two.left, 2 * one.left, kDoublingTolerance);
    EXPECT_NEAR(two.top, 2 * one.top, kDoublingTolerance);
    EXPECT_NEAR(two.right, 2 * one.right + 1, kDoublingTolerance);
    EXPECT_NEAR(two.bottom, 2 * one.bottom + 1, kDoublingTolerance);
}

} // namespace mapviewpixels_test
} // namespace
