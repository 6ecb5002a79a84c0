#include <StyleWriter/StyleSchemaTable.h>
#include <StyleWriter/StyleWriter.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace stylewriter {

namespace {

struct Generator {
    int layers;
    unsigned counter = 0;

    static bool KeyedById(int type)
    {
        for (const TStyleField& f : StyleFieldsOf(type))
            if (f.component == 1 && f.kind == EStyleKind::UInt32)
                return true;
        return false;
    }
    // A stop: its zoom level (1) and one value.
    static bool IsStop(int type)
    {
        const std::vector<TStyleField>& fields = StyleFieldsOf(type);
        return fields.size() == 2 && KeyedById(type) && fields[1].kind != EStyleKind::Nested && type != 99;
    }

    QJsonObject Container(int type, unsigned id)
    {
        QJsonObject o;
        for (const TStyleField& f : StyleFieldsOf(type)) {
            const unsigned n = ++counter;
            const QString key = QString::number(f.component) + QLatin1Char(':') + QLatin1String(StyleKindName(f.kind));
            switch (f.kind) {
            case EStyleKind::UInt32:
                o.insert(key, double(f.component == 1 ? id : n % 4000 * 7));
                break;
            case EStyleKind::UInt64:
                o.insert(key, double(uint64_t(n) * 1000003));
                break;
            case EStyleKind::String:
                o.insert(key, n % 5 == 0 ? QString::fromUtf8("Stra\xC3\x9F" "e %1").arg(n) : QString("s%1").arg(n));
                break;
            case EStyleKind::Double:
                o.insert(key, n * 0.25 + 0.5);
                break;
            case EStyleKind::Bool:
                o.insert(key, n % 2 == 0);
                break;
            case EStyleKind::Strings:
                o.insert(key, QJsonArray{QString("a%1").arg(n), QString(), QString("b%1").arg(n)});
                break;
            case EStyleKind::Binary:
                o.insert(key, QString("02%1").arg(n % 0xFFFFFF, 6, 16, QLatin1Char('0')));
                break;
            case EStyleKind::Nested: {
                QJsonArray children;
                if (KeyedById(f.component)) {
                    // Ascending keys: one style set, the layers, three stops by zoom, two of the rest.
                    const int count = f.component == 9 ? layers : f.component == 7 ? 1 : IsStop(f.component) ? 3 : 2;
                    static const unsigned kZooms[] = {5, 12, 18};
                    for (int k = 0; k < count; ++k)
                        children.append(Container(f.component, IsStop(f.component) ? kZooms[k] : unsigned(k + 1)));
                } else {
                    children.append(Container(f.component, 0));
                }
                o.insert(key, children);
                break;
            }
            }
        }
        return o;
    }
};

} // namespace

std::string GenerateStyleDescription(int layers)
{
    Generator g{layers};
    QJsonObject o;
    o.insert(QLatin1String("root"), g.Container(0, 0));
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

std::string BackgroundStyleDescription(uint32_t colour) { return BackgroundStyleDescription(colour, {}); }

std::string BackgroundStyleDescription(uint32_t colour, const std::vector<std::string>& customTemplates)
{
    // One stop at zoom 0: zoom levels above the last stop take its value.
    const QJsonObject stop{{"1:uint32", 0}, {"10:uint32", double(colour)}};
    const QJsonObject stops{{"57:uint32", 0}, {"23:nested", QJsonArray{stop}}};
    const QJsonObject paint{{"21:nested", QJsonArray{QJsonObject{{"22:nested", QJsonArray{stops}}}}}};
    const QJsonObject layer{{"1:uint32", 1}, {"2:string", "background"}, {"40:string", "background"},
                            {"20:nested", QJsonArray{paint}}};
    QJsonArray layers{layer};
    // A template: its type word names the layers made for it later, its layer id (54) is theirs.
    for (size_t i = 0; i < customTemplates.size(); ++i) {
        const QString type = QString::fromStdString(customTemplates[i]);
        layers.append(QJsonObject{{"1:uint32", double(i + 2)}, {"2:string", type}, {"40:string", type},
                                  {"54:uint32", double(i + 1)}, {"67:uint32", 1}});
    }
    const QJsonObject set{{"1:uint32", 1}, {"8:nested", QJsonArray{QJsonObject{{"9:nested", layers}}}}};
    const QJsonObject root{{"5:nested", QJsonArray{QJsonObject{{"7:nested", QJsonArray{set}}}}}};
    return QJsonDocument(QJsonObject{{"root", root}}).toJson(QJsonDocument::Compact).toStdString();
}

bool ParseLayerCount(const char* text, int& layers)
{
    // strtol alone would take leading blanks and signs, and stop quietly at the first non-digit.
    if (!text || *text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value > INT_MAX)
        return false;
    layers = static_cast<int>(value);
    return true;
}

} // namespace stylewriter
