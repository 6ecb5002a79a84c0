#include "ReplyRecordsDescription.h"

#include <PayloadWriter/ContourReplyWriter.h>
#include <PayloadWriter/LinkNameWriter.h>

#include <QJsonArray>

#include <cmath>

namespace payloadwriter {

namespace {

bool Integer(const QJsonValue& value, double low, double high, double& out)
{
    out = value.toDouble(NAN);
    return value.isDouble() && out >= low && out <= high && out == std::floor(out);
}

template <class T>
bool Integers(const QJsonObject& o, const char* key, double low, double high, std::vector<T>& out, std::string& error)
{
    const QJsonValue value = o.value(QLatin1String(key));
    if (value.isUndefined())
        return true;
    if (!value.isArray()) {
        error = std::string("\"") + key + "\" is not an array";
        return false;
    }
    for (const QJsonValue& item : value.toArray()) {
        double v;
        if (!Integer(item, low, high, v)) {
            error = std::string("an entry of \"") + key + "\" is out of range";
            return false;
        }
        out.push_back(T(v));
    }
    return true;
}

// A 32-bit unsigned field when given.
bool Optional(const QJsonObject& o, const char* key, bool& has, uint32_t& out, std::string& error)
{
    const QJsonValue value = o.value(QLatin1String(key));
    has = !value.isUndefined();
    double v = 0;
    if (has && !Integer(value, 0, 4294967295.0, v)) {
        error = std::string("\"") + key + "\" is not an unsigned 32-bit integer";
        return false;
    }
    out = uint32_t(v);
    return true;
}

} // namespace

bool WriteContourDescription(const QJsonObject& description, std::string& bytes, std::string& error)
{
    ContourReply reply;
    if (!Optional(description, "error", reply.hasError, reply.error, error))
        return false;
    for (const QJsonValue& item : description.value(QLatin1String("contours")).toArray()) {
        const QJsonObject c = item.toObject();
        ContourRecord record;
        if (!Integers(c, "parts", 0, 4294967295.0, record.partSizes, error) ||
            !Integers(c, "x", -2147483648.0, 2147483647.0, record.x, error) ||
            !Integers(c, "y", -2147483648.0, 2147483647.0, record.y, error))
            return false;
        reply.contours.push_back(record);
    }
    bytes = WriteContourReply(reply);
    return true;
}

bool WriteLinkNamesDescription(const QJsonObject& description, std::string& bytes, std::string& error)
{
    std::vector<LinkNameRecord> names;
    for (const QJsonValue& item : description.value(QLatin1String("names")).toArray()) {
        const QJsonObject n = item.toObject();
        LinkNameRecord record;
        record.name = n.value(QLatin1String("name")).toString().toStdString();
        record.second = n.value(QLatin1String("second")).toString().toStdString();
        if (!Optional(n, "kind", record.hasKind, record.kind, error) ||
            !Optional(n, "rank", record.hasRank, record.rank, error))
            return false;
        names.push_back(record);
    }
    bytes = WriteLinkAttributes(names);
    return true;
}

} // namespace payloadwriter
