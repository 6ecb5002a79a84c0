#pragma once
// A map scheme holding the line-pattern atlas's images, drawn here in the atlas's layout, and the
// atlas those images must give, worked out pixel by pixel from the drawing.
//
// Cap images are 310 x 96 (the atlas is 512 x 128): the column of width W at its x holds rows
// 24 - W/2 .. 24 in red 100 + 10 x column (green and blue are noise the atlas must drop), the
// arrow head 240..304 x 71..87 in red 250. Patterns are flat colours with a darker first column:
// construction 32 x 96, bridge construction 24 x 96, pedestrian 16 x 32.
#include <MapSchemeWriter/MapSchemeWriter.h>
#include <support/ImageCompare.h>

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace qortest {

struct MapTextureScheme {
    static constexpr int kCapWidth = 310, kCapHeight = 96;
    struct Pattern {
        const char* name;
        int width, height;
        int r, g, b;
    };
    static const std::vector<Pattern>& Patterns()
    {
        static const std::vector<Pattern> patterns = {{"link_construction", 32, 96, 10, 20, 30},
                                                      {"bridge_construction", 24, 96, 40, 50, 60},
                                                      {"pedestrian", 16, 32, 70, 80, 90}};
        return patterns;
    }
    static const char* CapName(int capStyle)
    {
        return capStyle == 0 ? "links_round_caps" : capStyle == 1 ? "links_square_caps" : "links_no_caps";
    }

    // The coverage (red) of a cap image pixel; the cap styles differ by a small offset in red.
    static int CapRed(int x, int y, int capStyle)
    {
        static const int xs[] = {234, 228, 220, 208, 192, 172, 148, 120, 88, 48, 0};
        static const int ws[] = {4, 6, 8, 12, 16, 20, 24, 28, 32, 40, 48};
        for (int i = 0; i < 11; ++i)
            if (x >= xs[i] && x < xs[i] + ws[i] && y >= 24 - ws[i] / 2 && y < 24)
                return 100 + 10 * i + capStyle;
        if (x >= 240 && x < 305 && y >= 71 && y < 88)
            return 250;
        return 0;
    }
    static QImage CapImage(int capStyle)
    {
        QImage image(kCapWidth, kCapHeight, QImage::Format_ARGB32);
        for (int y = 0; y < kCapHeight; ++y)
            for (int x = 0; x < kCapWidth; ++x)
                image.setPixelColor(x, y, QColor(CapRed(x, y, capStyle), (x * 7) & 0xFF, (y * 11) & 0xFF, 255));
        return image;
    }
    static QColor PatternColour(const Pattern& p, int x) { return x == 0 ? QColor(p.r / 2, p.g / 2, p.b / 2) : QColor(p.r, p.g, p.b); }
    static QImage PatternImage(const Pattern& p)
    {
        QImage image(p.width, p.height, QImage::Format_ARGB32);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                image.setPixelColor(x, y, PatternColour(p, x));
        return image;
    }
    static std::string Png(const QImage& image)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return std::string(bytes.constData(), size_t(bytes.size()));
    }

    // The scheme file with every cap image and pattern whose name is not in missing; images named
    // in replaced take the bytes given there.
    static std::string File(const std::set<std::string>& missing = {},
                            const std::map<std::string, std::string>& replaced = {})
    {
        namespace msw = mapschemewriter;
        msw::TMapScheme m;
        m.schemes.emplace_back();
        m.schemes.back().id = std::string("d");
        std::vector<std::string> blobs;
        std::vector<std::string> names;
        for (int cap = 0; cap < 3; ++cap) {
            names.push_back(CapName(cap));
            blobs.push_back(Png(CapImage(cap)));
        }
        for (const Pattern& p : Patterns()) {
            names.push_back(p.name);
            blobs.push_back(Png(PatternImage(p)));
        }
        for (size_t i = 0; i < names.size(); ++i) {
            if (missing.count(names[i]))
                continue;
            if (replaced.count(names[i]))
                blobs[i] = replaced.at(names[i]);
            msw::TTexture texture;
            texture.id = names[i];
            texture.image = msw::BlobReference(blobs, i);
            m.textures.push_back(texture);
        }
        m.blobs = blobs;
        return msw::WriteMapScheme(m);
    }

    // The atlas of a cap style: white with the cap red as alpha, then the patterns unchanged from
    // x patternsAt on; dash stripes (all bytes 255) in the 20 columns from the cap image's edge.
    struct DashRows {
        int first0, first1, second0, second1;
    };
    static RgbaImage Atlas(int capStyle, const std::set<std::string>& missing = {}, const DashRows* dash = nullptr)
    {
        RgbaImage atlas(512, 128, 255, 255, 255, 0);
        for (int y = 0; y < kCapHeight; ++y)
            for (int x = 0; x < kCapWidth; ++x)
                atlas.At(x, y)[3] = (unsigned char)CapRed(x, y, capStyle);
        int at = kCapWidth;
        if (dash) {
            for (int y = 0; y < kCapHeight; ++y)
                if ((y >= dash->first0 && y < dash->first1) || (y >= dash->second0 && y < dash->second1))
                    for (int x = at; x < at + 20; ++x)
                        atlas.At(x, y)[3] = 255;
            at += 20;
        }
        for (const Pattern& p : Patterns()) {
            if (missing.count(p.name))
                continue;
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x) {
                    const QColor c = PatternColour(p, x);
                    unsigned char* px = atlas.At(at + x, y);
                    px[0] = (unsigned char)c.red();
                    px[1] = (unsigned char)c.green();
                    px[2] = (unsigned char)c.blue();
                    px[3] = 255;
                }
            at += p.width;
        }
        return atlas;
    }
};

} // namespace qortest
