#include <StyleWriter/StyleSchemaTable.h>
#include <StyleWriter/StyleWriter.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace stylewriter {

namespace {

constexpr size_t kHeaderSize = 64;

void Varint(std::string& out, uint64_t v)
{
    while (v >= 0x80) {
        out += char(0x80 | (v & 0x7F));
        v >>= 7;
    }
    out += char(v);
}

void Key(std::string& out, int field, int wire) { Varint(out, (uint64_t(field) << 3) | unsigned(wire)); }

void Delimited(std::string& out, int field, const std::string& body)
{
    Key(out, field, 2);
    Varint(out, body.size());
    out += body;
}

template <class T> void Little(std::string& out, T v, size_t n = sizeof(T))
{
    uint64_t u = uint64_t(v);
    for (size_t i = 0; i < n; ++i, u >>= 8)
        out += char(u & 0xFF);
}

bool Whole(const QJsonValue& v, double max, uint64_t& out)
{
    if (v.isString()) {
        bool ok = false;
        out = v.toString().toULongLong(&ok, 0);
        return ok && double(out) <= max;
    }
    const double d = v.toDouble(-1);
    if (!v.isDouble() || d < 0 || d > max || d != std::floor(d))
        return false;
    out = uint64_t(d);
    return true;
}

bool Hex(const QString& text, std::string& out)
{
    const QByteArray clean = text.toLatin1().replace(' ', "");
    if (clean.size() % 2 != 0)
        return false;
    for (char c : clean)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    const QByteArray bytes = QByteArray::fromHex(clean);
    out.assign(bytes.constData(), size_t(bytes.size()));
    return true;
}

// The field of type under a description key, or null (and why).
const TStyleField* FieldOf(int type, const QString& key, std::string& error)
{
    const int colon = key.indexOf(QLatin1Char(':'));
    bool numeric = false;
    const int component = colon > 0 ? key.left(colon).toInt(&numeric) : 0;
    EStyleKind kind = EStyleKind::UInt32;
    if (!numeric || !StyleKindFromName(key.mid(colon + 1).toStdString(), kind)) {
        error = "\"" + key.toStdString() + "\" is not a <component>:<kind> key";
        return nullptr;
    }
    for (const TStyleField& f : StyleFieldsOf(type))
        if (f.component == component && f.kind == kind)
            return &f;
    error = "type " + std::to_string(type) + " registers no \"" + key.toStdString() + "\"";
    return nullptr;
}

// One field's pieces (a repeated field gives several), in the order they are written.
bool WriteField(const TStyleField& f, const QJsonValue& v, std::string& out, std::string& error)
{
    const std::string where = "component " + std::to_string(f.component) + ": ";
    uint64_t n = 0;
    switch (f.kind) {
    case EStyleKind::UInt32:
    case EStyleKind::UInt64:
        if (!Whole(v, f.kind == EStyleKind::UInt32 ? 4294967295.0 : 18446744073709551615.0, n)) {
            error = where + "not an unsigned number of its size";
            return false;
        }
        Key(out, f.field, 0);
        Varint(out, n);
        return true;
    case EStyleKind::Bool:
        if (!v.isBool()) {
            error = where + "not a bool";
            return false;
        }
        Key(out, f.field, 0);
        Varint(out, v.toBool() ? 1 : 0);
        return true;
    case EStyleKind::Double: {
        if (!v.isDouble()) {
            error = where + "not a number";
            return false;
        }
        const double d = v.toDouble();
        uint64_t bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        Key(out, f.field, 1);
        Little(out, bits);
        return true;
    }
    case EStyleKind::String:
        if (!v.isString()) {
            error = where + "not a text";
            return false;
        }
        Delimited(out, f.field, v.toString().toUtf8().toStdString());
        return true;
    case EStyleKind::Binary: {
        std::string blob;
        if (!v.isString() || !Hex(v.toString(), blob)) {
            error = where + "not a hex text";
            return false;
        }
        Delimited(out, f.field, blob);
        return true;
    }
    case EStyleKind::Strings:
        if (!v.isArray()) {
            error = where + "not an array of texts";
            return false;
        }
        // Each item its own key, length and text (an empty one: key 00), never one packed length.
        for (const QJsonValue& item : v.toArray()) {
            if (!item.isString()) {
                error = where + "an item is not a text";
                return false;
            }
            Delimited(out, f.field, item.toString().toUtf8().toStdString());
        }
        return true;
    case EStyleKind::Nested:
        if (!v.isArray()) {
            error = where + "not an array of containers";
            return false;
        }
        for (const QJsonValue& child : v.toArray()) {
            std::string body;
            if (!child.isObject()) {
                error = where + "a child is not an object";
                return false;
            }
            if (!WriteStyleFields(child.toObject(), f.component, body, error))
                return false;
            Delimited(out, f.field, body);
        }
        return true;
    }
    error = where + "unknown kind";
    return false;
}

bool HeaderField(const QJsonObject& h, const char* key, double min, double max, int64_t& value, std::string& error)
{
    const QJsonValue v = h.value(QLatin1String(key));
    if (v.isUndefined())
        return true;
    const double d = v.toDouble(min - 1);
    if (!v.isDouble() || d < min || d > max || d != std::floor(d)) {
        error = std::string("header \"") + key + "\" is out of range";
        return false;
    }
    value = int64_t(d);
    return true;
}

} // namespace

bool WriteStyleFields(const QJsonObject& container, int type, std::string& bytes, std::string& error)
{
    std::vector<std::pair<int, std::string>> pieces;
    for (auto it = container.begin(); it != container.end(); ++it) {
        const TStyleField* f = FieldOf(type, it.key(), error);
        if (!f)
            return false;
        std::string piece;
        if (!WriteField(*f, it.value(), piece, error))
            return false;
        pieces.emplace_back(f->field, std::move(piece));
    }
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const std::pair<int, std::string>& a, const std::pair<int, std::string>& b) {
                         return a.first < b.first;
                     });
    for (const auto& p : pieces)
        bytes += p.second;
    return true;
}

bool WriteStyle(const std::string& json, std::string& bytes, std::string& error)
{
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json.data(), int(json.size())), &parse);
    if (!doc.isObject()) {
        error = "the description is not a JSON object";
        return false;
    }
    const QJsonObject o = doc.object();
    const QJsonObject h = o.value(QLatin1String("header")).toObject();
    int64_t type = 6, number = 275, flags = 0, v15 = 47, v17 = 1, v31 = 0, v33 = 0;
    if (!HeaderField(h, "contentType", 0, 4294967295.0, type, error) ||
        !HeaderField(h, "contentNumber", 0, 4294967295.0, number, error) ||
        !HeaderField(h, "flags", -2147483648.0, 2147483647.0, flags, error) ||
        !HeaderField(h, "value15", -32768, 32767, v15, error) || !HeaderField(h, "value17", -32768, 32767, v17, error) ||
        !HeaderField(h, "value31", -32768, 32767, v31, error) || !HeaderField(h, "value33", -32768, 32767, v33, error))
        return false;
    if (!o.value(QLatin1String("root")).isObject()) {
        error = "\"root\" is not an object";
        return false;
    }
    std::string body(1, '\x03');
    if (!WriteStyleFields(o.value(QLatin1String("root")).toObject(), 0, body, error))
        return false;
    body += '\x04';
    std::string info;
    const QJsonValue infoValue = o.value(QLatin1String("info"));
    const bool hasInfo = !infoValue.isUndefined();
    if (hasInfo && (!infoValue.isString() || !Hex(infoValue.toString(), info))) {
        error = "\"info\" is not a hex text";
        return false;
    }
    const uint64_t blockStart = kHeaderSize + body.size();
    const uint64_t blockSize = hasInfo ? info.size() + 8 + 4 : 0;
    const uint64_t total = blockStart + blockSize;

    bytes.assign("Q47");
    Little(bytes, uint32_t(type));
    Little(bytes, uint32_t(number));
    Little(bytes, uint32_t(int32_t(flags)));
    Little(bytes, uint16_t(int16_t(v15)));
    Little(bytes, uint16_t(int16_t(v17)));
    Little(bytes, total);
    Little(bytes, uint32_t(blockSize));
    Little(bytes, uint16_t(int16_t(v31)));
    Little(bytes, uint16_t(int16_t(v33)));
    bytes.resize(kHeaderSize, '\0');
    bytes += body;
    if (hasInfo) {
        bytes += info;
        Little(bytes, blockStart);
        bytes += "INFO";
    }
    return true;
}

} // namespace stylewriter
