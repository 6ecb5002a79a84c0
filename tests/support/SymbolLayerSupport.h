#pragma once
// Symbol layers in tests: a customization over a chosen data provider, a style container that
// also takes blobs, the style of a symbol layer with an icon and a text, and the icon bytes of a
// small PNG picture (kind byte 2, then the PNG as Qt writes it).
#include <Sphere/Layers/LayerCustomization.h>
#include <support/StyleTreeSupport.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <string>

namespace qortest {

class ProviderCustomization : public ILayerCustomization {
public:
    explicit ProviderCustomization(pz::shared_ptr<dp::CDataProvider> provider = pz::shared_ptr<dp::CDataProvider>())
        : m_provider(provider)
    {
    }
    pz::shared_ptr<dp::CDataProvider> GetDataProvider() const override { return m_provider; }
    pz::StringA GetType() const override { return pz::StringA("symbol"); }
    int GetDataType() const override { return 4; }

    pz::shared_ptr<dp::CDataProvider> m_provider;
};

class BlobStyleNode : public StyleNode {
public:
    BlobStyleNode& Binary(long id, const std::string& bytes)
    {
        if (pz::BinMem* v = EntryOf(m_binaryValues, id)) {
            pz::BinMem made;
            made.Write(bytes.data(), (unsigned long)bytes.size());
            *v = made;
        }
        return *this;
    }
};

// Kind byte 2 and a width x height PNG of one colour.
inline std::string PngIconBytes(int width, int height, unsigned int argb)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(argb);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return std::string(1, '\x02') + std::string(png.constData(), size_t(png.size()));
}

// A symbol layer's style: the text "text" (component 96 of 93), paint properties (20) and, when
// iconId is not 0, the icon sub-style (41) whose stops (42) give iconId (56) from level 0.
inline void FillSymbolStyle(StyleNode& style, const char16_t* text, unsigned int iconId)
{
    StyleNode& paint = style.Child(20);
    if (iconId)
        paint.Child(41).Child(42).Child(0).UInt32(56, iconId);
    style.Child(93).String(96, text);
}

} // namespace qortest
