#include <PayloadWriter/OverlayInfoStreamWriter.h>
#include <PayloadWriter/PayloadBytes.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace payloadwriter {

namespace {

void PutStreamVarInt(std::string& out, uint32_t field, uint64_t value)
{
    PutKey(out, field, 0);
    PutVarInt(out, value);
}

void PutStreamU64(std::string& out, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(char(uint8_t(value >> (8 * i))));
}

} // namespace

std::string WriteIconsBody(const IconsBody& body)
{
    std::string out;
    if (body.withBlob) {
        PutStreamU64(out, body.hasDeclaredBlobLength ? body.declaredBlobLength : body.blob.size());
        out += body.blob;
    }
    for (const IconRecord& icon : body.icons) {
        out.push_back(kRecordStart);
        if (icon.hasId)
            PutStreamVarInt(out, 1, icon.id);
        if (icon.hasSize)
            PutBytes(out, 2, icon.size);
        if (icon.hasContent)
            PutBytes(out, 3, icon.content);
        if (icon.hasSlices) {
            PutStreamVarInt(out, 4, icon.length0);
            PutStreamVarInt(out, 5, icon.offset0);
            PutStreamVarInt(out, 6, icon.length1);
            PutStreamVarInt(out, 7, icon.offset1);
        }
        out.push_back(kRecordEnd);
    }
    return out;
}

std::string WriteKeyValBody(const KeyValBody& body)
{
    std::string out(1, kRecordStart);
    if (!body.keysBlob.empty())
        PutBytes(out, 2, body.keysBlob);
    if (!body.valuesBlob.empty())
        PutBytes(out, 3, body.valuesBlob);
    PutPackedVarInts(out, 4, body.iconIds);
    PutPackedVarInts(out, 5, body.labelKeyOffsets);
    out.push_back(kRecordEnd);
    return out;
}

std::vector<uint64_t> TextsBlobOffsets(const std::vector<std::string>& texts)
{
    std::vector<uint64_t> offsets;
    uint64_t at = 0;
    for (const std::string& text : texts) {
        offsets.push_back(at);
        at += 4 + text.size();
    }
    return offsets;
}

std::string WriteInfoStream(const std::vector<InfoChunk>& chunks)
{
    std::string out;
    for (const InfoChunk& chunk : chunks) {
        out.append(chunk.marker, 4);
        PutStreamU64(out, chunk.body.size());
        out += chunk.body;
    }
    return out;
}

std::string WritePngIcon(int width, int height, uint32_t argb)
{
    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull())
        return std::string();
    image.fill(argb);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return std::string();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

} // namespace payloadwriter
