#include "DemoStyle.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>
#include <vector>

namespace mapdemodata {

namespace {

// One paint property's stops with one stop at zoom 0, which every deeper zoom takes: the stops
// container, the value's id in the stop and the value.
QJsonObject Property(int stops, int value, const QJsonValue& v, const char* kind)
{
    const QJsonObject stop{{"1:uint32", 0}, {QString::number(value) + ":" + kind, v}};
    const QJsonObject list{{QString::number(stops + 1) + ":nested", QJsonArray{stop}}};
    return QJsonObject{{QString::number(stops) + ":nested", QJsonArray{list}}};
}
void Colour(QJsonObject& paint, int component, uint32_t colour)
{
    paint.insert(QString::number(component) + ":nested",
                 QJsonArray{Property(22, 10, double(colour), "uint32")});
}
void Number(QJsonObject& paint, int component, int stops, int value, double v)
{
    paint.insert(QString::number(component) + ":nested", QJsonArray{Property(stops, value, v, "double")});
}
// A number that changes with the zoom level: (zoom, value) stops, ascending.
void Numbers(QJsonObject& paint, int component, int stops, int value, const std::vector<std::pair<int, double>>& byZoom)
{
    QJsonArray list;
    for (const auto& stop : byZoom)
        list.append(QJsonObject{{"1:uint32", stop.first}, {QString::number(value) + ":double", stop.second}});
    const QJsonObject property{{QString::number(stops) + ":nested",
                                QJsonArray{QJsonObject{{QString::number(stops + 1) + ":nested", list}}}}};
    paint.insert(QString::number(component) + ":nested", QJsonArray{property});
}

QJsonObject Layer(int id, const char* source, const char* type, const QJsonObject& paint)
{
    QJsonObject layer{{"1:uint32", id}, {"40:string", type}, {"20:nested", QJsonArray{paint}}};
    if (source)
        layer.insert("39:string", source);
    return layer;
}

} // namespace

const TDemoColours& DemoColours()
{
    static const TDemoColours colours;
    return colours;
}

std::string DemoStyleDescription()
{
    const TDemoColours& c = DemoColours();
    QJsonArray layers;

    QJsonObject sea;
    Colour(sea, 21, c.sea);
    layers.append(Layer(1, nullptr, "background", sea));

    QJsonObject land;
    Colour(land, 21, c.land);
    Number(land, 24, 25, 11, 1.0);
    QJsonObject landLayer = Layer(2, "map", "polygon", land);
    landLayer.insert("54:uint32", double(kLandClass));
    layers.append(landLayer);

    QJsonObject border;
    Colour(border, 31, c.border);
    Colour(border, 32, c.border);
    // Area lines are as wide as the ground they cover, by the level of the tiles in view: a few
    // pixels at every level takes a width that shrinks as the view comes down.
    Numbers(border, 29, 33, 8,
            {{0, 5000}, {2, 2400}, {4, 1200}, {6, 500}, {8, 200}, {10, 80}, {12, 34}, {14, 17}, {16, 8}});
    Number(border, 30, 33, 8, 0.0);
    QJsonObject borderLayer = Layer(3, "map", "polyline", border);
    borderLayer.insert("54:uint32", double(kBorderClass));
    layers.append(borderLayer);

    QJsonObject road;
    Colour(road, 31, c.road);
    Colour(road, 32, c.casing);
    Number(road, 29, 33, 8, 2.4);
    Number(road, 30, 33, 8, 0.4);
    QJsonObject roadLayer = Layer(4, "map", "line", road);
    roadLayer.insert("54:uint32", double(kStreetDrawType));
    layers.append(roadLayer);

    // Names: text colour (35) and size in millimetres (36), a halo (39, 40) that keeps them
    // readable over roads and borders.
    const auto text = [&](double size) {
        QJsonObject paint;
        Colour(paint, 35, c.text);
        Number(paint, 36, 37, 55, size);
        Colour(paint, 39, c.halo);
        Number(paint, 40, 37, 55, 0.3);
        return paint;
    };
    QJsonObject streets = Layer(5, "map", "street", text(3.0));
    streets.insert("54:uint32", double(kStreetDrawType));
    layers.append(streets);
    // Country names from the country data, at the zooms of the whole world down to a region.
    QJsonObject countries = Layer(6, "map", "country", text(3.5));
    countries.insert("52:uint32", 0);
    countries.insert("53:uint32", 8);
    layers.append(countries);

    // The template of a map view's main car route (a custom layer the route makes, by its type
    // word), drawn over the streets; a route's render settings may change its colours and widths.
    QJsonObject route;
    Colour(route, 31, c.route);
    Colour(route, 32, c.routeCasing);
    Number(route, 29, 33, 8, 1.6);
    Number(route, 30, 33, 8, 0.4);
    QJsonObject routeLayer = Layer(7, nullptr, "route_car_primary", route);
    routeLayer.insert("67:uint32", 1);
    layers.append(routeLayer);

    const QJsonObject set{{"1:uint32", 1}, {"8:nested", QJsonArray{QJsonObject{{"9:nested", layers}}}}};
    const QJsonObject root{{"5:nested", QJsonArray{QJsonObject{{"7:nested", QJsonArray{set}}}}}};
    return QJsonDocument(QJsonObject{{"root", root}}).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace mapdemodata
