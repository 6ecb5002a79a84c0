// The example application with --screenshot, as scripts/run starts it without a display: its
// pictures show the map style's sea, land, border and road colours and labels, the route picture
// the main route along the town's streets from one corner street to the opposite one, the drive
// along it its first instruction, and the process holds the one engine it links, even with the
// built plug-in on the QML import path.
#include "support/ImageCompare.h"
#include <DemoStyle.h>
#include <routelook.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {
namespace mapdemo_test {

struct Colour {
    const char* name;
    int r, g, b;
};

// How far off a channel may be: the engine blends and its lines are anti-aliased.
constexpr int kTolerance = 10;

bool Near(QRgb pixel, const Colour& colour, int tolerance = kTolerance)
{
    return std::abs(qRed(pixel) - colour.r) <= tolerance && std::abs(qGreen(pixel) - colour.g) <= tolerance &&
           std::abs(qBlue(pixel) - colour.b) <= tolerance;
}

long CountNear(const QImage& image, const Colour& colour)
{
    long n = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            n += Near(row[x], colour) ? 1 : 0;
    }
    return n;
}

// Text pixels: those near the text colour. Street names are small: their strokes are a pixel or
// two wide and anti-aliased, so few pixels have the exact colour, hence the wide tolerance (the
// style's other colours are all much lighter). They gather into clusters (pixels at most three
// apart join one, as the strokes of a glyph do). A label is such a cluster of a glyph's or word's
// size, at least 15 pixels, 5 to 60 pixels high and 8 to 600 wide, and sparse as strokes are:
// at most 60 % of its box. A line of the text colour is too thin or too long, a solid patch (a
// gap in the map) too dense.
constexpr int kTextTolerance = 60;

struct Cluster {
    int count = 0, left = 0, top = 0, right = 0, bottom = 0;
};

using Pixels = std::vector<std::pair<int, int>>;

// The groups of the marked pixels of a w x h picture (row by row), a pixel joining the group of
// any marked pixel at most reach away in both directions; each group as its pixels.
std::vector<Pixels> Groups(const std::vector<char>& marked, int w, int h, int reach)
{
    std::vector<Pixels> groups;
    std::vector<char> seen(marked.size(), 0);
    Pixels stack;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            if (!marked[i] || seen[i])
                continue;
            Pixels group;
            seen[i] = 1;
            stack.assign(1, {x, y});
            while (!stack.empty()) {
                const auto [px, py] = stack.back();
                stack.pop_back();
                group.push_back({px, py});
                for (int dy = -reach; dy <= reach; ++dy)
                    for (int dx = -reach; dx <= reach; ++dx) {
                        const int nx = px + dx, ny = py + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                            continue;
                        const size_t j = size_t(ny) * size_t(w) + size_t(nx);
                        if (marked[j] && !seen[j]) {
                            seen[j] = 1;
                            stack.push_back({nx, ny});
                        }
                    }
            }
            groups.push_back(std::move(group));
        }
    return groups;
}

std::vector<Cluster> TextClusters(const QImage& image, const Colour& text)
{
    const int w = image.width(), h = image.height();
    std::vector<char> isText(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            isText[size_t(y) * size_t(w) + size_t(x)] = Near(row[x], text, kTextTolerance);
    }
    std::vector<Cluster> clusters;
    for (const Pixels& group : Groups(isText, w, h, 3)) {
        Cluster c{int(group.size()), group.front().first, group.front().second, group.front().first,
                  group.front().second};
        for (const auto& [x, y] : group) {
            c.left = std::min(c.left, x), c.right = std::max(c.right, x);
            c.top = std::min(c.top, y), c.bottom = std::max(c.bottom, y);
        }
        clusters.push_back(c);
    }
    return clusters;
}

int Labels(const QImage& image, const Colour& text)
{
    int labels = 0;
    for (const Cluster& c : TextClusters(image, text)) {
        const int width = c.right - c.left + 1, height = c.bottom - c.top + 1;
        labels += c.count >= 15 && height >= 5 && height <= 60 && width >= 8 && width <= 600 &&
                  c.count * 10 <= width * height * 6;
    }
    return labels;
}

QImage Rgb32(const QImage& image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

// --- the route picture ---

// The route's pixels: near its render settings' inner colour. Its edges blend into the street
// under it, hence the wider tolerance (no colour of the style is near the violet).
constexpr int kRouteTolerance = 40;
// A route pixel lies on a street when a street pixel (road or casing colour) is at most this far
// from it across the line: the route is narrower than the street it is drawn on.
constexpr int kStreetReach = 8;
// How many of the route's pixels may lie off the streets (turns' round joins, label halos).
constexpr double kOffStreetShare = 0.05;
// A street name drawn over the route hides it but for bits between its glyphs and their halos:
// the band's pixels join across gaps this wide.
constexpr int kJoin = 20;
// The route's ends: within this share of the grid's width of the middles of the corner streets.
constexpr double kEndTolerance = 0.1;

Colour RouteColour()
{
    return {"route", int((mapdemo::kRouteInner >> 16) & 0xFFu), int((mapdemo::kRouteInner >> 8) & 0xFFu),
            int(mapdemo::kRouteInner & 0xFFu)};
}

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool Empty() const { return right < left; }
    void Add(int x, int y)
    {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
};

// What is wrong with the route in a picture of the town's grid, or nothing: the route's colour
// must cover one connected band of at least minPixels, lying on the streets, from the middle of
// the grid's north-west street (its top street's first block) to the middle of the south-east
// one (the bottom street's last block). Street names drawn over the route interrupt its colour:
// route pixels at most kJoin apart join.
std::string RouteFault(const QImage& image, const Colour& road, const Colour& casing, long minPixels)
{
    const int w = image.width(), h = image.height();
    const Colour route = RouteColour();
    std::vector<char> isRoute(size_t(w) * size_t(h), 0), isStreet(size_t(w) * size_t(h), 0);
    Box grid;
    long routePixels = 0;
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            isRoute[i] = Near(row[x], route, kRouteTolerance);
            isStreet[i] = Near(row[x], road) || Near(row[x], casing);
            routePixels += isRoute[i];
            if (isStreet[i])
                grid.Add(x, y);
        }
    }
    if (grid.Empty())
        return "no streets";
    if (routePixels < minPixels)
        return "the route covers " + std::to_string(routePixels) + " pixels, fewer than " + std::to_string(minPixels);
    const auto at = [w](int x, int y) { return size_t(y) * size_t(w) + size_t(x); };
    long offStreet = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!isRoute[at(x, y)])
                continue;
            bool street = false;
            for (int d = 1; d <= kStreetReach && !street; ++d)
                street = (x >= d && isStreet[at(x - d, y)]) || (x + d < w && isStreet[at(x + d, y)]) ||
                         (y >= d && isStreet[at(x, y - d)]) || (y + d < h && isStreet[at(x, y + d)]);
            offStreet += !street;
        }
    if (offStreet > long(kOffStreetShare * double(routePixels)))
        return std::to_string(offStreet) + " of the route's " + std::to_string(routePixels) +
               " pixels lie off the streets";
    // The largest band of route pixels and its ends on the top and bottom streets.
    Pixels largest;
    for (Pixels& band : Groups(isRoute, w, h, kJoin))
        if (band.size() > largest.size())
            largest.swap(band);
    if (long(largest.size()) * 10 < routePixels * 9)
        return "the route is not one band: its largest part holds " + std::to_string(largest.size()) + " of " +
               std::to_string(routePixels) + " pixels";
    const int gridWidth = grid.right - grid.left + 1, reach = kStreetReach * 2;
    int west = 1 << 30, east = -1;
    for (const auto& [x, y] : largest) {
        if (y <= grid.top + reach)
            west = std::min(west, x);
        if (y >= grid.bottom - reach)
            east = std::max(east, x);
    }
    const double start = grid.left + gridWidth / 6.0, end = grid.right - gridWidth / 6.0;
    if (east < 0 || west > w)
        return "the route does not reach both the top and the bottom street";
    if (std::abs(west - start) > kEndTolerance * gridWidth || std::abs(east - end) > kEndTolerance * gridWidth)
        return "the route runs from x " + std::to_string(west) + " to x " + std::to_string(east) +
               ", not from about " + std::to_string(int(start)) + " to " + std::to_string(int(end));
    return std::string();
}

TEST(MapDemoRoute, TheRouteIsOneBandAlongTheStreetsBetweenTheCorners)
{
    const Colour road{"road", 248, 200, 64}, casing{"casing", 128, 90, 42}, route = RouteColour();
    struct Case {
        const char* what;
        bool sound;
        std::vector<std::array<int, 4>> bars; // x0, y0, x1, y1 of each one-pixel route bar
        std::vector<std::array<int, 4>> glyphs; // boxes of a street name's glyphs drawn over them
    };
    // On a 3 x 3 grid of 4-pixel streets 60 apart (x and y 20, 80, 140, 200), whose top street's
    // first block has its middle at x 50 and the bottom street's last block at x 170.
    const Case cases[] = {
        {"along the streets from corner to corner", true, {{50, 20, 80, 20}, {80, 20, 80, 200}, {80, 200, 170, 200}},
         {}},
        {"under a street name",
         true,
         {{50, 20, 80, 20}, {80, 20, 80, 200}, {80, 200, 170, 200}},
         {{90, 194, 95, 206}, {99, 194, 104, 206}, {108, 194, 113, 206}}},
        {"a blob at the start", false, {{45, 15, 60, 25}}, {}},
        {"across the blocks", false, {{50, 20, 50, 200}, {50, 200, 170, 200}}, {}},
        {"in two pieces", false, {{50, 20, 80, 20}, {80, 20, 80, 100}, {140, 140, 140, 200}, {140, 200, 170, 200}}, {}},
        {"a block short", false, {{50, 20, 80, 20}, {80, 20, 80, 200}, {80, 200, 110, 200}}, {}},
    };
    for (const Case& c : cases) {
        QImage image(240, 240, QImage::Format_RGB32);
        image.fill(qRgb(190, 214, 156));
        for (int k = 0; k < 4; ++k)
            for (int t = 20; t <= 200; ++t)
                for (int d = -1; d <= 2; ++d) {
                    image.setPixel(20 + 60 * k + d, t, qRgb(road.r, road.g, road.b));
                    image.setPixel(t, 20 + 60 * k + d, qRgb(road.r, road.g, road.b));
                }
        for (const auto& [x0, y0, x1, y1] : c.bars)
            for (int x = x0; x <= x1; ++x)
                for (int y = y0; y <= y1; ++y)
                    image.setPixel(x, y, qRgb(route.r, route.g, route.b));
        for (const auto& [x0, y0, x1, y1] : c.glyphs)
            for (int x = x0; x <= x1; ++x)
                for (int y = y0; y <= y1; ++y)
                    image.setPixel(x, y, qRgb(32, 32, 32));
        const std::string fault = RouteFault(image, road, casing, 50);
        EXPECT_EQ(fault.empty(), c.sound) << c.what << ": " << fault;
    }
}

TEST(MapDemoLabels, ALabelIsASparseTextClusterOfALabelsSize)
{
    const Colour text{"text", 32, 32, 32};
    const QRgb ink = qRgb(32, 32, 32), ground = qRgb(190, 214, 156);
    struct Case {
        const char* what;
        int labels;
        void (*draw)(QImage&, QRgb);
    };
    const Case cases[] = {
        {"a word: four ring glyphs two pixels apart", 1,
         [](QImage& im, QRgb t) {
             for (int g = 0; g < 4; ++g) {
                 const int x0 = 30 + g * 9, y0 = 40;
                 for (int x = x0; x < x0 + 7; ++x)
                     im.setPixel(x, y0, t), im.setPixel(x, y0 + 9, t);
                 for (int y = y0; y < y0 + 10; ++y)
                     im.setPixel(x0, y, t), im.setPixel(x0 + 6, y, t);
             }
         }},
        {"a solid patch of a label's size", 0,
         [](QImage& im, QRgb t) {
             for (int y = 40; y < 50; ++y)
                 for (int x = 30; x < 70; ++x)
                     im.setPixel(x, y, t);
         }},
        {"a line across the picture", 0,
         [](QImage& im, QRgb t) {
             for (int x = 0; x < im.width(); ++x)
                 im.setPixel(x, 100, t), im.setPixel(x, 101, t);
         }},
        {"a dot", 0, [](QImage& im, QRgb t) { im.setPixel(50, 50, t), im.setPixel(51, 50, t); }},
    };
    for (const Case& c : cases) {
        QImage image(700, 200, QImage::Format_RGB32);
        image.fill(ground);
        c.draw(image, ink);
        EXPECT_EQ(Labels(image, text), c.labels) << c.what;
    }
}

// The style's colours, from where the data program takes them (0xAABBGGRR, red lowest).
Colour FromStyle(const char* name, uint32_t abgr)
{
    return {name, int(abgr & 0xFFu), int((abgr >> 8) & 0xFFu), int((abgr >> 16) & 0xFFu)};
}

// --- the program, run once for the suite ---

QCoreApplication& App()
{
    static int argc = 1;
    static char name[] = "test_apps_mapdemo";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

struct DemoRun {
    bool started = false;
    int status = -1;
    QString out, err;
};

DemoRun RunDemo(const QStringList& arguments, const QProcessEnvironment& environment, int timeoutMs)
{
    App();
    DemoRun run;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QString::fromLocal8Bit(qgetenv("QOR_MAPDEMO_APP")), arguments);
    run.started = process.waitForStarted(20000);
    if (run.started && !process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// A copy of the example's data folder: the engine writes into its data folder, which the main
// job's run beside this one uses too.
bool CopyFolder(const QString& from, const QString& to)
{
    QDir source(from);
    if (!source.exists() || !QDir().mkpath(to))
        return false;
    for (const QFileInfo& entry : source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir() ? !CopyFolder(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

class MapDemo : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            return;
        s_folder = new QTemporaryDir();
        const QString app = QString::fromLocal8Bit(qgetenv("QOR_MAPDEMO_APP"));
        const QString data = s_folder->filePath(QStringLiteral("data"));
        s_dataCopied = CopyFolder(QFileInfo(app).absolutePath() + QStringLiteral("/data"), data);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QORVANE_DATA_PATH"), data);
        // The built plug-in on the import path, and every library that Qt loads logged.
        environment.insert(QStringLiteral("QML2_IMPORT_PATH"), QString::fromLocal8Bit(qgetenv("QOR_MAPDEMO_QML_DIR")));
        environment.insert(QStringLiteral("QT_DEBUG_PLUGINS"), QStringLiteral("1"));
        s_run = new DemoRun(RunDemo({QStringLiteral("--screenshot"), s_folder->filePath(QStringLiteral("shots"))},
                                environment, 200000));
    }
    static void TearDownTestSuite()
    {
        delete s_run;
        delete s_folder;
        s_run = nullptr;
        s_folder = nullptr;
    }
    void SetUp() override
    {
        if (!s_run)
            GTEST_SKIP() << "no display";
        ASSERT_TRUE(s_dataCopied) << "the example's data folder could not be copied";
        ASSERT_TRUE(s_run->started) << "the program did not start";
    }
    static QString Picture(const char* name) { return s_folder->filePath(QStringLiteral("shots/") + name); }

    static QTemporaryDir* s_folder;
    static DemoRun* s_run;
    static bool s_dataCopied;
};
QTemporaryDir* MapDemo::s_folder = nullptr;
DemoRun* MapDemo::s_run = nullptr;
bool MapDemo::s_dataCopied = false;

// The paths, then the drive's first instruction: the engine's text of the first turn and the
// distance to it.
TEST_F(MapDemo, WritesThePicturesAndPrintsTheirPathsAndTheFirstInstruction)
{
    ASSERT_EQ(s_run->status, 0) << s_run->err.toStdString();
    QStringList lines = s_run->out.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 5) << s_run->out.toStdString();
    EXPECT_TRUE(lines.takeLast().isEmpty());
    const QString instruction = lines.takeLast();
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^instruction: (\\S[^,]*), ([0-9]+) m$")).match(instruction);
    ASSERT_TRUE(match.hasMatch()) << instruction.toStdString();
    EXPECT_GT(match.captured(2).toInt(), 0) << instruction.toStdString();
    EXPECT_EQ(lines, QStringList({QFileInfo(Picture("world.png")).absoluteFilePath(),
                                  QFileInfo(Picture("town.png")).absoluteFilePath(),
                                  QFileInfo(Picture("route.png")).absoluteFilePath()}));
}

// A second engine would come with the built module's shared library; the program must leave it
// unloaded even when the import path leads QML to it.
TEST_F(MapDemo, LoadsNoSharedCopyOfTheModule)
{
    ASSERT_TRUE(s_run->err.contains(QLatin1String("loaded library"))) << "Qt logged no library loads";
    for (const QString& line : s_run->err.split(QLatin1Char('\n')))
        EXPECT_FALSE(line.contains(QLatin1String("declarative_Qorvane"))) << line.toStdString();
    EXPECT_TRUE(s_run->err.contains(QLatin1String("not importing Qorvane from")));
}

TEST_F(MapDemo, PicturesShowTheStylesColoursAndLabels)
{
    ASSERT_EQ(s_run->status, 0) << s_run->err.toStdString();
    const mapdemodata::TDemoColours& style = mapdemodata::DemoColours();
    const Colour sea = FromStyle("sea", style.sea), land = FromStyle("land", style.land),
                 border = FromStyle("border", style.border), road = FromStyle("road", style.road),
                 text = FromStyle("text", style.text);
    struct Expect {
        const char* picture;
        std::vector<std::pair<Colour, long>> colours; // each colour, with the pixels it needs at least
    };
    const Expect expects[] = {
        {"world.png", {{sea, 20000}, {land, 20000}, {border, 100}}},
        {"town.png", {{sea, 5000}, {land, 5000}, {border, 50}, {road, 500}}},
        {"route.png", {{land, 5000}, {road, 500}}},
    };
    for (const Expect& e : expects) {
        const QImage image = Rgb32(QImage(Picture(e.picture)));
        ASSERT_FALSE(image.isNull()) << e.picture;
        bool shown = true;
        for (const auto& [colour, least] : e.colours) {
            const long n = CountNear(image, colour);
            EXPECT_GE(n, least) << e.picture << ": " << colour.name;
            shown = shown && n >= least;
        }
        const int labels = Labels(image, text);
        EXPECT_GE(labels, 1) << e.picture << ": no label";
        if (!shown || labels < 1)
            QFile::copy(Picture(e.picture),
                        QString::fromStdString(qortest::ImageOutputFolder()) + QStringLiteral("/mapdemo-") + e.picture);
    }
}

// The route across the town in its picture: about 850 pixels long and 6 wide at the zoom that
// fits it, so at least 2,000 pixels of its colour.
TEST_F(MapDemo, RoutePictureShowsTheMainRouteAlongTheStreetsBetweenTheCorners)
{
    ASSERT_EQ(s_run->status, 0) << s_run->err.toStdString();
    const mapdemodata::TDemoColours& style = mapdemodata::DemoColours();
    const QImage image = Rgb32(QImage(Picture("route.png")));
    ASSERT_FALSE(image.isNull());
    const std::string fault =
        RouteFault(image, FromStyle("road", style.road), FromStyle("casing", style.casing), 2000);
    EXPECT_EQ(fault, "");
    if (!fault.empty())
        QFile::copy(Picture("route.png"),
                    QString::fromStdString(qortest::ImageOutputFolder()) + QStringLiteral("/mapdemo-route.png"));
}

// Failures before the map: a message on stderr, a non-zero status, nothing on stdout.
TEST(MapDemoCommandLine, ABadCommandLineOrFolderFailsWithItsReason)
{
    QTemporaryDir folder;
    QFile plain(folder.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    struct Case {
        QStringList arguments;
        const char* reason;
    };
    const Case cases[] = {
        {{QStringLiteral("--screenshot"), folder.filePath(QStringLiteral("plain/shots"))}, "can't make the folder"},
        {{QStringLiteral("--screenshot"), QString()}, "needs a folder"},
        {{QStringLiteral("stray")}, "unexpected argument stray"},
    };
    for (const Case& c : cases) {
        // They fail before any window: no display needed.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const DemoRun run = RunDemo(c.arguments, environment, 60000);
        ASSERT_TRUE(run.started);
        EXPECT_NE(run.status, 0) << c.reason;
        EXPECT_TRUE(run.err.contains(QLatin1String(c.reason))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
}

} // namespace mapdemo_test
} // namespace
