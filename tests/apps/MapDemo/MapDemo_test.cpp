// The example application with --screenshot, as scripts/run starts it without a display: its two
// pictures show the map style's sea, land, border and road colours and labels, and the process
// holds the one engine it links, even with the built plug-in on the QML import path.
#include "support/ImageCompare.h"
#include <DemoStyle.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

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
    std::vector<char> seen(isText.size(), 0);
    std::vector<std::pair<int, int>> stack;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            if (!isText[i] || seen[i])
                continue;
            Cluster c{0, x, y, x, y};
            seen[i] = 1;
            stack.assign(1, {x, y});
            while (!stack.empty()) {
                const auto [px, py] = stack.back();
                stack.pop_back();
                ++c.count;
                c.left = std::min(c.left, px), c.right = std::max(c.right, px);
                c.top = std::min(c.top, py), c.bottom = std::max(c.bottom, py);
                for (int dy = -3; dy <= 3; ++dy)
                    for (int dx = -3; dx <= 3; ++dx) {
                        const int nx = px + dx, ny = py + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                            continue;
                        const size_t j = size_t(ny) * size_t(w) + size_t(nx);
                        if (isText[j] && !seen[j]) {
                            seen[j] = 1;
                            stack.push_back({nx, ny});
                        }
                    }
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

TEST_F(MapDemo, WritesBothPicturesAndPrintsTheirPaths)
{
    ASSERT_EQ(s_run->status, 0) << s_run->err.toStdString();
    EXPECT_EQ(s_run->out.toStdString(),
              (QFileInfo(Picture("world.png")).absoluteFilePath() + QLatin1Char('\n') +
               QFileInfo(Picture("town.png")).absoluteFilePath() + QLatin1Char('\n'))
                  .toStdString());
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
