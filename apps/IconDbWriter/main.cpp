// qorvane-icondb-writer <list.json> <output file>: writes an icon database from a JSON list of
// image files and their keys,
//   [{"key": 4083, "file": "icons/fuel.cvg"}, {"key": 4084, "file": "shop.png", "type": 2}]
// Files are taken relative to the list's folder; the type (image type) is found from the bytes
// when not given; width and height of pixel images are read from their headers.
#include <IconDbWriter/IconDbWriter.h>

#include <QByteArray>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <string>
#include <vector>

// Returns 2 for a wrong argument count, 1 for any other failure and 0 on success. The records are
// all gathered before WriteIconDb is called, so a bad entry ends the run before the output is
// begun.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: qorvane-icondb-writer <list.json> <output file>\n");
        return 2;
    }
    QFile list(QString::fromLocal8Bit(argv[1]));
    if (!list.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "qorvane-icondb-writer: cannot read %s\n", argv[1]);
        return 1;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(list.readAll(), &parseError);
    // Catches text that does not parse, which gives a null document, as well as valid JSON whose
    // top level is an object.
    if (!doc.isArray()) {
        std::fprintf(stderr, "qorvane-icondb-writer: %s is not a JSON list (%s)\n", argv[1],
                     parseError.errorString().toLocal8Bit().constData());
        return 1;
    }
    // Made absolute from the list's own path, so entries do not depend on the working directory
    // beyond how argv[1] itself is resolved.
    const QDir base = QFileInfo(list).absoluteDir();
    std::vector<icondbwriter::IconRecord> icons;
    for (const QJsonValue& v : doc.array()) {
        const QJsonObject o = v.toObject();
        // An entry that is not an object turns into an empty one and is refused here as well.
        if (!o.value("key").isDouble() || !o.value("file").isString()) {
            std::fprintf(stderr, "qorvane-icondb-writer: every entry needs a \"key\" and a \"file\"\n");
            return 1;
        }
        QFile image(base.filePath(o.value("file").toString()));
        if (!image.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "qorvane-icondb-writer: cannot read %s\n", image.fileName().toLocal8Bit().constData());
            return 1;
        }
        const QByteArray bytes = image.readAll();
        icondbwriter::IconRecord icon;
        icon.key = o.value("key").toInt();
        // The explicit length keeps zero bytes inside the image data.
        icon.bytes.assign(bytes.constData(), size_t(bytes.size()));
        // A type given in the list wins, and the bytes are then not examined. The range check
        // below covers both sources.
        const int type = o.contains("type") ? o.value("type").toInt() : icondbwriter::SniffImageType(icon.bytes);
        if (type < 0 || type > 15) {
            std::fprintf(stderr, "qorvane-icondb-writer: unknown image type of %s\n",
                         image.fileName().toLocal8Bit().constData());
            return 1;
        }
        // The type fills the low four bits, so type 2 gives 0x12; the limit of 15 keeps it from
        // reaching the 0x10 bit.
        icon.kind = uint8_t(0x10 | type);
        // Type 5 skips the size lookup, so its width and height stay as IconRecord sets them.
        if (type != 5) {
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            // Asks the reader for the size without decoding the picture; an unreadable size is
            // stored as 0 by 0 and does not stop the run.
            const QSize size = QImageReader(&buffer).size();
            icon.width = size.isValid() ? size.width() : 0;
            icon.height = size.isValid() ? size.height() : 0;
        }
        icons.push_back(std::move(icon));
    }
    std::string error;
    if (!icondbwriter::WriteIconDb(argv[2], icons, error)) {
        std::fprintf(stderr, "qorvane-icondb-writer: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
