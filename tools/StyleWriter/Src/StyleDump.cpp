// The dump: the writer's own reading of a style file, under its own schema table, back into the
// description that would write it.
#include <StyleWriter/StyleSchemaTable.h>
#include <StyleWriter/StyleWriter.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstring>

namespace stylewriter {

namespace {

struct Reader {
    const unsigned char* p;
    size_t size;
    size_t at = 0;

    bool Varint(uint64_t& v)
    {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (at >= size)
                return false;
            const unsigned char b = p[at++];
            v |= uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80))
                return true;
        }
        return false;
    }
    bool Bytes(size_t n, std::string& out)
    {
        if (n > size - at)
            return false;
        out.assign(reinterpret_cast<const char*>(p + at), n);
        at += n;
        return true;
    }
};

template <class T> T Little(const unsigned char* p)
{
    uint64_t v = 0;
    for (size_t i = sizeof(T); i-- > 0;)
        v = (v << 8) | p[i];
    return T(v);
}

const TStyleField* FieldAt(int type, int field)
{
    for (const TStyleField& f : StyleFieldsOf(type))
        if (f.field == field)
            return &f;
    return nullptr;
}

// The fields of a container of type up to `end` (or, at the top, up to the end key 04).
bool ReadFields(Reader& in, size_t end, bool top, int type, QJsonObject& out, std::string& error)
{
    const std::string where = " in type " + std::to_string(type);
    while (top || in.at < end) {
        uint64_t key = 0;
        if (!in.Varint(key) || in.at > end) {
            error = "cut inside a key" + where;
            return false;
        }
        const int wire = int(key & 7);
        const uint64_t number = key >> 3;
        if (top && key == 4)
            return true;
        const TStyleField* f = number <= 0x7FFFFFFF ? FieldAt(type, int(number)) : nullptr;
        if (!f) {
            error = "field " + std::to_string(number) + " is outside the list" + where;
            return false;
        }
        const int expected = f->kind == EStyleKind::Double ? 1
                             : (f->kind == EStyleKind::UInt32 || f->kind == EStyleKind::Bool ||
                                f->kind == EStyleKind::UInt64)
                                 ? 0
                                 : 2;
        if (wire != expected) {
            error = "field " + std::to_string(number) + " has wire type " + std::to_string(wire) + where;
            return false;
        }
        const QString name = QString::number(f->component) + QLatin1Char(':') + QLatin1String(StyleKindName(f->kind));
        uint64_t v = 0;
        std::string bytes;
        if (wire == 1) {
            if (!in.Bytes(8, bytes) || in.at > end) {
                error = "cut inside a double" + where;
                return false;
            }
            double d = 0;
            std::memcpy(&d, bytes.data(), sizeof d);
            out.insert(name, d);
            continue;
        }
        if (!in.Varint(v) || in.at > end) {
            error = "cut inside a value" + where;
            return false;
        }
        if (wire == 0) {
            // A wider value would come back cut and write other bytes.
            if (f->kind == EStyleKind::UInt32 && v > 0xFFFFFFFFu) {
                error = "field " + std::to_string(number) + " value exceeds 32 bits" + where;
                return false;
            }
            if (f->kind == EStyleKind::Bool)
                out.insert(name, v != 0);
            else if (f->kind == EStyleKind::UInt32)
                out.insert(name, double(v));
            else
                out.insert(name, v <= (uint64_t(1) << 53) ? QJsonValue(double(v)) : QJsonValue(QString::number(v)));
            continue;
        }
        const size_t stop = in.at + size_t(v);
        if (v > end - in.at) {
            error = "a length runs past its container" + where;
            return false;
        }
        if (f->kind == EStyleKind::Nested) {
            QJsonObject child;
            if (!ReadFields(in, stop, false, f->component, child, error))
                return false;
            QJsonArray list = out.value(name).toArray();
            list.append(child);
            out.insert(name, list);
            continue;
        }
        in.Bytes(size_t(v), bytes);
        if (f->kind == EStyleKind::Binary) {
            out.insert(name, QString::fromLatin1(QByteArray(bytes.data(), int(bytes.size())).toHex()));
        } else if (f->kind == EStyleKind::Strings) {
            QJsonArray list = out.value(name).toArray();
            list.append(QString::fromUtf8(bytes.data(), int(bytes.size())));
            out.insert(name, list);
        } else {
            out.insert(name, QString::fromUtf8(bytes.data(), int(bytes.size())));
        }
    }
    return true;
}

} // namespace

bool DumpStyle(const std::string& bytes, std::string& json, std::string& error)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < 64 || std::memcmp(p, "Q47", 3) != 0) {
        error = "no content header";
        return false;
    }
    QJsonObject header;
    header.insert(QLatin1String("contentType"), double(Little<uint32_t>(p + 3)));
    header.insert(QLatin1String("contentNumber"), double(Little<uint32_t>(p + 7)));
    header.insert(QLatin1String("flags"), double(Little<int32_t>(p + 11)));
    header.insert(QLatin1String("value15"), double(Little<int16_t>(p + 15)));
    header.insert(QLatin1String("value17"), double(Little<int16_t>(p + 17)));
    header.insert(QLatin1String("value31"), double(Little<int16_t>(p + 31)));
    header.insert(QLatin1String("value33"), double(Little<int16_t>(p + 33)));
    Reader in{p, bytes.size(), 64};
    if (in.at >= in.size || p[in.at++] != 0x03) {
        error = "no start marker at 64";
        return false;
    }
    QJsonObject root;
    if (!ReadFields(in, in.size, true, 0, root, error))
        return false;
    QJsonObject o;
    o.insert(QLatin1String("header"), header);
    o.insert(QLatin1String("root"), root);
    if (in.at < in.size) {
        const size_t rest = in.size - in.at;
        if (rest < 12 || std::memcmp(p + in.size - 4, "INFO", 4) != 0 ||
            Little<uint64_t>(p + in.size - 12) != uint64_t(in.at)) {
            error = "the bytes after the style struct are no information block";
            return false;
        }
        o.insert(QLatin1String("info"),
                 QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(p + in.at), int(rest - 12)).toHex()));
    }
    json = QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
    return true;
}

} // namespace stylewriter
