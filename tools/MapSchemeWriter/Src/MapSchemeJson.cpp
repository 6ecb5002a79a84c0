// Descriptions as JSON, both ways. An absent key is an absent field; blobs are hex texts, or on
// input {"file": path} for the bytes of a file.
#include <MapSchemeWriter/MapSchemeWriter.h>

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace mapschemewriter {

namespace {

template <class T> void Put(QJsonObject& o, const char* key, const std::optional<T>& value)
{
    if (value)
        o.insert(key, double(*value));
}

void Put(QJsonObject& o, const char* key, const std::optional<std::string>& value)
{
    if (value)
        o.insert(key, QString::fromStdString(*value));
}

QJsonObject LabelJson(const TLabel& l)
{
    QJsonObject o;
    Put(o, "id", l.id);
    Put(o, "icon", l.icon);
    Put(o, "iconSize", l.iconSize);
    Put(o, "textColor", l.textColor);
    Put(o, "textOuterColor", l.textOuterColor);
    Put(o, "textSize", l.textSize);
    return o;
}

QJsonObject ChainJson(const TChain& c)
{
    QJsonObject o;
    Put(o, "id", c.id);
    Put(o, "icon", c.icon);
    return o;
}

template <class T, class F> QJsonArray ArrayOf(const std::vector<T>& items, F toJson)
{
    QJsonArray a;
    for (const T& item : items)
        a.append(toJson(item));
    return a;
}

// Reading: each getter leaves the optional empty for an absent key and fails on a wrong type.
struct TReader {
    std::string error;

    bool Fail(const std::string& what)
    {
        error = what;
        return false;
    }
    bool U32(const QJsonObject& o, const char* key, std::optional<uint32_t>& out)
    {
        if (!o.contains(key))
            return true;
        const double v = o.value(key).toDouble(-1);
        if (!o.value(key).isDouble() || v < 0 || v > 4294967295.0 || v != double(uint32_t(v)))
            return Fail(std::string("\"") + key + "\" is no unsigned 32-bit number");
        out = uint32_t(v);
        return true;
    }
    bool Float(const QJsonObject& o, const char* key, std::optional<float>& out)
    {
        if (!o.contains(key))
            return true;
        if (!o.value(key).isDouble())
            return Fail(std::string("\"") + key + "\" is no number");
        out = float(o.value(key).toDouble());
        return true;
    }
    bool Text(const QJsonObject& o, const char* key, std::optional<std::string>& out)
    {
        if (!o.contains(key))
            return true;
        if (!o.value(key).isString())
            return Fail(std::string("\"") + key + "\" is no text");
        out = o.value(key).toString().toStdString();
        return true;
    }
    bool Label(const QJsonObject& o, TLabel& l)
    {
        return U32(o, "id", l.id) && U32(o, "icon", l.icon) && Float(o, "iconSize", l.iconSize) &&
               U32(o, "textColor", l.textColor) && U32(o, "textOuterColor", l.textOuterColor) &&
               Float(o, "textSize", l.textSize);
    }
    bool Chain(const QJsonObject& o, TChain& c) { return U32(o, "id", c.id) && U32(o, "icon", c.icon); }
    template <class T, class F> bool List(const QJsonObject& o, const char* key, std::vector<T>& out, F read)
    {
        for (const QJsonValue& v : o.value(key).toArray()) {
            out.emplace_back();
            if (!read(v.toObject(), out.back()))
                return false;
        }
        return true;
    }
    bool Scheme(const QJsonObject& o, TScheme& s)
    {
        const auto label = [this](const QJsonObject& j, TLabel& l) { return Label(j, l); };
        const auto chain = [this](const QJsonObject& j, TChain& c) { return Chain(j, c); };
        if (!Text(o, "id", s.id))
            return false;
        if (o.contains("defCity") && !Label(o.value("defCity").toObject(), s.defCity.emplace()))
            return false;
        if (o.contains("defPoi") && !Label(o.value("defPoi").toObject(), s.defPoi.emplace()))
            return false;
        if (o.contains("link")) {
            const QJsonObject j = o.value("link").toObject();
            TLink& l = s.link.emplace();
            if (!Float(j, "tunnelSet", l.tunnelSet) || !Float(j, "bridgeSet", l.bridgeSet) ||
                !Float(j, "tunnelClear", l.tunnelClear) || !Float(j, "bridgeClear", l.bridgeClear))
                return false;
        }
        return List(o, "cities", s.cities, label) && List(o, "pois", s.pois, label) &&
               List(o, "chains", s.chains, chain) && List(o, "symbols", s.symbols, chain);
    }
};

std::string FromHex(const std::string& hex, bool& ok)
{
    std::string out;
    ok = hex.size() % 2 == 0;
    for (size_t i = 0; ok && i < hex.size(); i += 2) {
        const std::string pair = hex.substr(i, 2);
        ok = pair.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
        if (ok)
            out += char(std::stoi(pair, nullptr, 16));
    }
    return out;
}

} // namespace

std::string MapSchemeToJson(const TMapScheme& m)
{
    QJsonObject root;
    root.insert("schemes", ArrayOf(m.schemes, [](const TScheme& s) {
                    QJsonObject o;
                    Put(o, "id", s.id);
                    if (s.defCity)
                        o.insert("defCity", LabelJson(*s.defCity));
                    o.insert("cities", ArrayOf(s.cities, LabelJson));
                    if (s.defPoi)
                        o.insert("defPoi", LabelJson(*s.defPoi));
                    o.insert("pois", ArrayOf(s.pois, LabelJson));
                    o.insert("chains", ArrayOf(s.chains, ChainJson));
                    o.insert("symbols", ArrayOf(s.symbols, ChainJson));
                    if (s.link) {
                        QJsonObject l;
                        Put(l, "tunnelSet", s.link->tunnelSet);
                        Put(l, "bridgeSet", s.link->bridgeSet);
                        Put(l, "tunnelClear", s.link->tunnelClear);
                        Put(l, "bridgeClear", s.link->bridgeClear);
                        o.insert("link", l);
                    }
                    return o;
                }));
    root.insert("poiCategories", ArrayOf(m.poiCategories, [](const TPoiCategory& c) {
                    QJsonObject o;
                    Put(o, "id", c.id);
                    QJsonArray subs;
                    for (const std::optional<uint32_t>& sub : c.subcategories)
                        subs.append(sub ? QJsonValue(double(*sub)) : QJsonValue());
                    o.insert("subcategories", subs);
                    return o;
                }));
    root.insert("genericCategories", ArrayOf(m.genericCategories, [](const TGenericCategory& g) {
                    QJsonObject o;
                    Put(o, "icon", g.icon);
                    QJsonArray ids;
                    for (uint16_t id : g.categories)
                        ids.append(int(id));
                    o.insert("categories", ids);
                    Put(o, "id", g.id);
                    return o;
                }));
    root.insert("textures", ArrayOf(m.textures, [](const TTexture& t) {
                    QJsonObject o;
                    Put(o, "id", t.id);
                    Put(o, "image", t.image);
                    return o;
                }));
    if (m.translations)
        root.insert("translations", ArrayOf(*m.translations, [](const TLanguage& l) {
                        QJsonObject o;
                        Put(o, "code", l.code);
                        QJsonArray strings;
                        for (const std::string& s : l.strings)
                            strings.append(QString::fromStdString(s));
                        o.insert("strings", strings);
                        Put(o, "lengthHint", l.lengthHint);
                        if (!l.writeLengthHint)
                            o.insert("noLengthHint", true);
                        return o;
                    }));
    if (m.blobs)
        root.insert("blobs", ArrayOf(*m.blobs, [](const std::string& b) {
                        return QString::fromLatin1(QByteArray(b.data(), int(b.size())).toHex());
                    }));
    return QJsonDocument(root).toJson(QJsonDocument::Compact).toStdString();
}

bool MapSchemeFromJson(const std::string& json, TMapScheme& m, std::string& error)
{
    m = TMapScheme();
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json.data(), int(json.size())), &parse);
    if (!doc.isObject()) {
        error = "not a JSON object: " + parse.errorString().toStdString();
        return false;
    }
    const QJsonObject root = doc.object();
    TReader r;
    bool ok = r.List(root, "schemes", m.schemes, [&r](const QJsonObject& o, TScheme& s) { return r.Scheme(o, s); }) &&
              r.List(root, "poiCategories", m.poiCategories, [&r](const QJsonObject& o, TPoiCategory& c) {
                  for (const QJsonValue& v : o.value("subcategories").toArray())
                      c.subcategories.push_back(v.isNull() ? std::nullopt : std::optional<uint32_t>(uint32_t(v.toDouble())));
                  return r.U32(o, "id", c.id);
              }) &&
              r.List(root, "genericCategories", m.genericCategories, [&r](const QJsonObject& o, TGenericCategory& g) {
                  for (const QJsonValue& v : o.value("categories").toArray())
                      g.categories.push_back(uint16_t(v.toInt()));
                  return r.U32(o, "icon", g.icon) && r.U32(o, "id", g.id);
              }) &&
              r.List(root, "textures", m.textures,
                     [&r](const QJsonObject& o, TTexture& t) { return r.Text(o, "id", t.id) && r.U32(o, "image", t.image); });
    if (ok && root.contains("translations")) {
        m.translations.emplace();
        ok = r.List(root, "translations", *m.translations, [&r](const QJsonObject& o, TLanguage& l) {
            for (const QJsonValue& v : o.value("strings").toArray())
                l.strings.push_back(v.toString().toStdString());
            l.writeLengthHint = !o.value("noLengthHint").toBool(false);
            return r.Text(o, "code", l.code) && r.U32(o, "lengthHint", l.lengthHint);
        });
    }
    if (ok && root.contains("blobs")) {
        m.blobs.emplace();
        for (const QJsonValue& v : root.value("blobs").toArray()) {
            if (v.isObject()) {
                QFile file(v.toObject().value("file").toString());
                if (!file.open(QIODevice::ReadOnly)) {
                    ok = r.Fail("blob file " + file.fileName().toStdString() + " cannot be read");
                    break;
                }
                const QByteArray bytes = file.readAll();
                m.blobs->push_back(std::string(bytes.constData(), size_t(bytes.size())));
                continue;
            }
            bool hex = false;
            m.blobs->push_back(FromHex(v.toString().toStdString(), hex));
            if (!hex) {
                ok = r.Fail("a blob is neither a hex text nor {\"file\": path}");
                break;
            }
        }
    }
    if (!ok)
        error = r.error;
    return ok;
}

bool DumpMapScheme(const std::string& bytes, std::string& json, std::string& error)
{
    TMapScheme m;
    if (!ReadMapScheme(bytes, m, error))
        return false;
    json = MapSchemeToJson(m);
    return true;
}

} // namespace mapschemewriter
