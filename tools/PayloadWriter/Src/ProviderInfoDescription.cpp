#include "ProviderInfoDescription.h"

#include <PayloadWriter/ProviderInfoWriter.h>

#include <QByteArray>
#include <QJsonArray>

#include <algorithm>
#include <cctype>

namespace payloadwriter {

namespace {

// A JSON number is a double: whole numbers up to 2^53 are exact.
constexpr double kMaxExact = 9007199254740992.0;

bool Unsigned(const QJsonValue& value, double max, uint64_t& out)
{
    const double v = value.toDouble(-1);
    if (!value.isDouble() || v < 0 || v > max || v != double(uint64_t(v)))
        return false;
    out = uint64_t(v);
    return true;
}

// Pairs of hex digits, spaces allowed between the pairs.
bool HexBytes(const std::string& text, std::string& out)
{
    std::string digits;
    for (char c : text)
        if (c != ' ')
            digits.push_back(c);
    const auto isHex = [](char c) { return std::isxdigit(uint8_t(c)) != 0; };
    if (digits.size() % 2 || !std::all_of(digits.begin(), digits.end(), isHex))
        return false;
    const QByteArray bytes = QByteArray::fromHex(QByteArray(digits.data(), int(digits.size())));
    out.assign(bytes.constData(), size_t(bytes.size()));
    return true;
}

bool Chunk(const QJsonValue& value, std::string& block, std::string& error)
{
    const QJsonObject chunk = value.toObject();
    const std::string marker = chunk.value(QLatin1String("marker")).toString().toStdString();
    const std::string hex = chunk.value(QLatin1String("body")).toString().toStdString();
    std::string body;
    if (!value.isObject() || marker.size() != 4 || !HexBytes(hex, body)) {
        error = "a custom chunk needs a four-letter \"marker\" and a hex \"body\"";
        return false;
    }
    uint64_t declared = body.size();
    const QJsonValue length = chunk.value(QLatin1String("length"));
    if (!length.isUndefined() && !Unsigned(length, kMaxExact, declared)) {
        error = "a chunk \"length\" is not an unsigned integer";
        return false;
    }
    char letters[5] = {marker[0], marker[1], marker[2], marker[3], 0};
    AppendInfoChunk(block, letters, body, declared);
    return true;
}

} // namespace

bool WriteProviderInfoPayload(const QJsonObject& o, std::string& bytes, std::string& error)
{
    InfoRecordFields f;
    f.hasTime = o.contains(QLatin1String("time"));
    if (f.hasTime && !Unsigned(o.value(QLatin1String("time")), kMaxExact, f.datasetTimeMs)) {
        error = "\"time\" is not an unsigned integer";
        return false;
    }
    f.hasValidity = o.contains(QLatin1String("validity"));
    uint64_t validity = 0;
    if (f.hasValidity && !Unsigned(o.value(QLatin1String("validity")), 4294967295.0, validity)) {
        error = "\"validity\" is not an unsigned 32-bit integer";
        return false;
    }
    f.validitySec = uint32_t(validity);
    f.hasHash = o.contains(QLatin1String("hash"));
    if (f.hasHash && !o.value(QLatin1String("hash")).isBool()) {
        error = "\"hash\" is not true or false";
        return false;
    }
    f.hashValidation = o.value(QLatin1String("hash")).toBool();
    f.hasCustom = o.contains(QLatin1String("custom"));
    if (f.hasCustom) {
        if (!o.value(QLatin1String("custom")).isArray()) {
            error = "\"custom\" is not an array of chunks";
            return false;
        }
        for (const QJsonValue& chunk : o.value(QLatin1String("custom")).toArray())
            if (!Chunk(chunk, f.custom, error))
                return false;
    }
    bytes = WriteInfoRecord(f);
    return true;
}

} // namespace payloadwriter
