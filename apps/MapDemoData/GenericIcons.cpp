/*
 * Draws a fixed set of icons with QPainter and saves them as PNG images beside a JSON list that
 * gives each image its key. A table pairs a key and a file name with a drawing function, and the
 * writer walks that table in order, so the table alone decides what is written and in which order
 * it is listed. The list is written after the last image has been saved.
 */
#include "GenericIcons.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>

#include <functional>
#include <vector>

namespace mapdemodata {

namespace {

// The design size: the engine scales each icon to the size asked.
constexpr int kSide = 32;

// The drawing function gets a painter with antialiasing on, over a transparent square of kSide
// pixels; file is relative to the output folder.
struct TGenericIcon {
    int id;
    const char* file;
    std::function<void(QPainter&)> draw;
};

// A disc of flat colour with a darker rim, its centre pixel the pure colour.
void Ball(QPainter& p, unsigned rgb)
{
    // fromRgb ignores any alpha and gives an opaque colour: 0x2060E0 becomes red 32, green 96,
    // blue 224.
    const QColor fill = QColor::fromRgb(rgb);
    // The pen is centred on the ellipse's edge, so its outer side lies one pixel inside the image
    // and the rim is not cut off.
    p.setPen(QPen(fill.darker(160), 2));
    p.setBrush(fill);
    p.drawEllipse(QRectF(2, 2, kSide - 4, kSide - 4));
}

void Pin(QPainter& p)
{
    QPainterPath path;
    path.moveTo(kSide / 2.0, kSide - 1);
    // The two curves mirror each other about x = 16 and end where they began, at the tip. Halfway
    // along, the left one reaches x = (16 + 3*4 + 3*4 + 16) / 8 = 7, so the body is 18 pixels
    // wide.
    path.cubicTo(4, 18, 4, 2, kSide / 2.0, 2);
    path.cubicTo(kSide - 4, 2, kSide - 4, 18, kSide / 2.0, kSide - 1);
    p.setPen(QPen(QColor(120, 20, 20), 1.5));
    p.setBrush(QColor(230, 60, 50));
    p.drawPath(path);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(kSide / 2.0, 11), 4, 4);
}

void MoreDots(QPainter& p)
{
    p.setPen(QPen(QColor(90, 90, 90), 2));
    p.setBrush(QColor(245, 245, 245));
    p.drawEllipse(QRectF(2, 2, kSide - 4, kSide - 4));
    // With the 2 wide pen left on, each dot would grow from 5 to 7 pixels across, and dots 7
    // pixels apart would touch.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 90, 90));
    for (const double x : {9.0, 16.0, 23.0})
        p.drawEllipse(QPointF(x, 16), 2.5, 2.5);
}

// A flag on a pole standing on the icon's bottom, the cloth in colour.
void Flag(QPainter& p, const QColor& cloth)
{
    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.drawLine(QPointF(8, 3), QPointF(8, kSide - 1));
    p.setPen(QPen(cloth.darker(150), 1));
    p.setBrush(cloth);
    p.drawPolygon(QPolygonF({QPointF(9, 3), QPointF(kSide - 3, 9), QPointF(9, 16)}));
}

const std::vector<TGenericIcon>& Icons()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<TGenericIcon> icons = {
        {54000, "BlueBall.png", [](QPainter& p) { Ball(p, 0x2060E0); }},
        {54001, "GreenBall.png", [](QPainter& p) { Ball(p, 0x20B040); }},
        {54002, "RedBall.png", [](QPainter& p) { Ball(p, 0xE02020); }},
        {54003, "Search_Results_Pin.png", Pin},
        {54004, "YellowBall.png", [](QPainter& p) { Ball(p, 0xF0D020); }},
        {54005, "Menu_MoreDotsCircle.png", MoreDots},
        {54006, "Waypoint_Finish.png", [](QPainter& p) { Flag(p, QColor(200, 30, 30)); }},
        {54007, "Waypoint_Intermediary.png", [](QPainter& p) { Flag(p, QColor(240, 160, 20)); }},
        {54008, "Waypoint_Start.png", [](QPainter& p) { Flag(p, QColor(30, 160, 60)); }},
    };
    return icons;
}

} // namespace

// A failure returns at once: images saved before it stay in the folder, and icons.json is not
// touched.
bool WriteGenericIcons(const std::string& folder, std::string& error)
{
    const QDir dir(QString::fromStdString(folder));
    // Makes missing parent folders too, and succeeds when the folder already exists.
    if (!dir.mkpath(QStringLiteral("."))) {
        error = "cannot make " + folder;
        return false;
    }
    QJsonArray list;
    for (const TGenericIcon& icon : Icons()) {
        QImage image(kSide, kSide, QImage::Format_ARGB32);
        // A new QImage's pixels are uninitialised, so the background must be cleared before
        // drawing.
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is saved.
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            icon.draw(p);
        }
        const QString path = dir.filePath(QString::fromLatin1(icon.file));
        if (!image.save(path, "PNG")) {
            error = "cannot write " + path.toStdString();
            return false;
        }
        list.append(QJsonObject{{QStringLiteral("key"), icon.id}, {QStringLiteral("file"), QString::fromLatin1(icon.file)}});
    }
    QFile json(dir.filePath(QStringLiteral("icons.json")));
    const QByteArray bytes = QJsonDocument(list).toJson();
    // Unchanged bytes keep the file's time.
    if (json.open(QIODevice::ReadOnly) && json.readAll() == bytes)
        return true;
    // The file may still be open from the comparison, and QFile refuses to open twice.
    json.close();
    if (!json.open(QIODevice::WriteOnly | QIODevice::Truncate) || json.write(bytes) != bytes.size()) {
        error = "cannot write " + json.fileName().toStdString();
        return false;
    }
    return true;
}

} // namespace mapdemodata
