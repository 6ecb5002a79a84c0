#include <PayloadWriter/OverlayTileWriter.h>
#include <PayloadWriter/PayloadDescription.h>
#include <PayloadWriter/StampRecordWriter.h>
#include "ProviderInfoDescription.h"
#include "ReplyRecordsDescription.h"
#include "RouteAnswerDescription.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace payloadwriter {

namespace {

bool Stamps(const QJsonValue& value, std::vector<uint32_t>& out, std::string& error)
{
    if (!value.isArray()) {
        error = "\"stamps\" is not an array";
        return false;
    }
    for (const QJsonValue& item : value.toArray()) {
        const double v = item.toDouble(-1);
        if (!item.isDouble() || v < 0 || v > 4294967295.0 || v != double(uint32_t(v))) {
            error = "a stamp is not an unsigned 32-bit integer";
            return false;
        }
        out.push_back(uint32_t(v));
    }
    return true;
}

} // namespace

bool WritePayload(const std::string& json, std::string& bytes, std::string& error)
{
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json.data(), int(json.size())), &parse);
    if (!doc.isObject()) {
        error = "the description is not a JSON object";
        return false;
    }
    const QJsonObject o = doc.object();
    const QString record = o.value(QLatin1String("record")).toString();
    if (record == QLatin1String("stamps")) {
        std::vector<uint32_t> stamps;
        if (!Stamps(o.value(QLatin1String("stamps")), stamps, error))
            return false;
        bytes = WriteStampRecord(stamps);
        return true;
    }
    if (record == QLatin1String("providerinfo"))
        return WriteProviderInfoPayload(o, bytes, error);
    if (record == QLatin1String("overlaytile"))
        return WriteOverlayTileDescription(o, bytes, error);
    if (record == QLatin1String("contour"))
        return WriteContourDescription(o, bytes, error);
    if (record == QLatin1String("linknames"))
        return WriteLinkNamesDescription(o, bytes, error);
    if (record == QLatin1String("routeanswer"))
        return WriteRouteAnswerDescription(o, bytes, error);
    error = "unknown record \"" + record.toStdString() + "\"";
    return false;
}

} // namespace payloadwriter
