#pragma once
// The weather palettes the tests write under an application resource root
// ("Data/Res/Weather/..."): grey ramps as 256 x 1 BMP (one capped at 230), a 256 x 1 24-bit TGA
// ramp from magenta to red, a 150 x 1 colour-mapped TGA and a 256 x 1 PNG. Entry() gives each
// palette's colours, for the writers and for the references the tests compute.
#include "../Platform/Graphics/ImageFileWriters.h"
#include <support/AppMapsRoot.h>

#include <QDir>
#include <QImage>

#include <array>
#include <string>

namespace qortest {

using Rgb = std::array<int, 3>;

enum class WeatherPalette { FullGrey, CappedGrey, ColorPallet, Radar, Humidity, Rain };

inline const char* PaletteFile(WeatherPalette p)
{
    switch (p) {
    case WeatherPalette::FullGrey: return "fullgreyscale_colorbar.bmp";
    case WeatherPalette::CappedGrey: return "greyscale_colorbar.bmp";
    case WeatherPalette::ColorPallet: return "colorpallet.tga";
    case WeatherPalette::Radar: return "radar_colorpalette.tga";
    case WeatherPalette::Humidity: return "humiditycolorpallet.png";
    case WeatherPalette::Rain: return "rain_colorbar.tga";
    }
    return "";
}

inline int PaletteWidth(WeatherPalette p) { return p == WeatherPalette::Radar ? 150 : 256; }

inline Rgb Entry(WeatherPalette p, int i)
{
    switch (p) {
    case WeatherPalette::FullGrey: return {i, i, i};
    case WeatherPalette::CappedGrey: return i < 230 ? Rgb{i, i, i} : Rgb{230, 230, 230};
    case WeatherPalette::ColorPallet: return {255, (i < 128 ? i : 255 - i) / 2, 255 - i};
    case WeatherPalette::Radar: return {i * 255 / 149, 100, 255 - i * 255 / 149};
    case WeatherPalette::Humidity: return {i, 255 - i, 128};
    case WeatherPalette::Rain: return {255 - i, i, 200};
    }
    return {0, 0, 0};
}

// A 24-bit true-colour TGA, bottom-up rows (one row here), pixels stored B, G, R.
inline FileBytes TrueColourTga(WeatherPalette p)
{
    TgaSpec spec;
    spec.width = uint16_t(PaletteWidth(p));
    spec.height = 1;
    for (int i = 0; i < PaletteWidth(p); ++i) {
        const Rgb c = Entry(p, i);
        spec.data.insert(spec.data.end(), {(unsigned char)c[2], (unsigned char)c[1], (unsigned char)c[0]});
    }
    return MakeTga(spec);
}

// A colour-mapped TGA: 8-bit indices into a 24-bit map whose entry i is the palette's entry i.
inline FileBytes ColourMappedTga(WeatherPalette p)
{
    TgaSpec spec;
    spec.mapType = 1;
    spec.imageType = 1;
    spec.mapLength = uint16_t(PaletteWidth(p));
    spec.mapEntryBits = 24;
    spec.bits = 8;
    spec.width = uint16_t(PaletteWidth(p));
    spec.height = 1;
    for (int i = 0; i < PaletteWidth(p); ++i) {
        const Rgb c = Entry(p, i);
        spec.map.insert(spec.map.end(), {(unsigned char)c[2], (unsigned char)c[1], (unsigned char)c[0]});
        spec.data.push_back((unsigned char)i);
    }
    return MakeTga(spec);
}

inline FileBytes GreyBmp(WeatherPalette p)
{
    BmpSpec spec;
    spec.width = 256;
    spec.height = 1;
    FileBytes row;
    for (int i = 0; i < 256; ++i) {
        const Rgb c = Entry(p, i);
        row.insert(row.end(), {(unsigned char)c[2], (unsigned char)c[1], (unsigned char)c[0]});
    }
    spec.rows.push_back(row);
    return MakeBmp(spec);
}

// The palette folder of a resource root, installed as the application's paths.
class WeatherPaletteRoot {
public:
    // Writes every palette but the rain one, which the bundle lacks.
    bool Install()
    {
        if (!m_root.Install() || !QDir().mkpath(QString::fromStdString(m_root.ResPath("Data/Res/Weather"))))
            return false;
        return Write(WeatherPalette::FullGrey) && Write(WeatherPalette::CappedGrey) &&
               Write(WeatherPalette::ColorPallet) && Write(WeatherPalette::Radar) && Write(WeatherPalette::Humidity);
    }
    bool Write(WeatherPalette p)
    {
        const std::string path = Path(p);
        switch (p) {
        case WeatherPalette::FullGrey:
        case WeatherPalette::CappedGrey: return AppMapsRoot::WriteFile(path, GreyBmp(p));
        case WeatherPalette::Radar: return AppMapsRoot::WriteFile(path, ColourMappedTga(p));
        case WeatherPalette::ColorPallet:
        case WeatherPalette::Rain: return AppMapsRoot::WriteFile(path, TrueColourTga(p));
        case WeatherPalette::Humidity: {
            QImage image(256, 1, QImage::Format_RGB888);
            for (int i = 0; i < 256; ++i) {
                const Rgb c = Entry(p, i);
                image.setPixel(i, 0, qRgb(c[0], c[1], c[2]));
            }
            return image.save(QString::fromStdString(path), "PNG");
        }
        }
        return false;
    }
    std::string Path(WeatherPalette p) const { return m_root.ResPath(std::string("Data/Res/Weather/") + PaletteFile(p)); }

private:
    AppMapsRoot m_root;
};

} // namespace qortest
