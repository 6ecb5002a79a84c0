#pragma once
// The QML value of an engine icon (a database image, a flag, an imported image, an instruction
// image): its image URL for the "XQ_ICON" provider, and its picture rendered at any size.
#include <API/Image.h>

#include <QImage>
#include <QMetaType>
#include <QObject>
#include <QSize>
#include <QUrl>

namespace Qorvane {

class BitmapImage;

class Icon {
    Q_GADGET
    Q_PROPERTY(QUrl url READ url CONSTANT)
    Q_PROPERTY(bool valid READ isValid CONSTANT)
public:
    // Ids of the icons of the built-in icon database.
    enum class GenericId {
        BlueBall = 54000,
        GreenBall = 54001,
        RedBall = 54002,
        Search_Results_Pin = 54003,
        YellowBall = 54004,
        Menu_MoreDotsCircle = 54005,
        Waypoint_Finish = 54006,
        Waypoint_Intermediary = 54007,
        Waypoint_Start = 54008,
    };
    Q_ENUM(GenericId)

    Icon() = default;
    // Shares image's engine object.
    explicit Icon(qor::Image image) : m_image(std::move(image)) {}

    // Empty for an invalid icon.
    QUrl url() const;
    bool isValid() const;
    // The icon drawn by the engine at size over transparent RGBA8888 pixels; an invalid icon
    // gives the transparent image, a size that cannot be drawn (0 x 0) a null image.
    Q_INVOKABLE QImage image(const QSize& size) const;
    const qor::Image& image() const { return m_image; }

    // By the engine icons' own equality (ordinary icons: equal ids).
    bool operator==(const Icon& other) const;
    bool operator!=(const Icon& other) const { return !(*this == other); }

private:
    qor::Image m_image;
};

// A transparent RGBA8888 bitmap of size (null for a size QImage cannot hold).
BitmapImage transparentBitmap(const QSize& size);
// icon.Render(bitmap) under the global lock; the engine's result.
int renderLocked(const qor::IIcon& icon, BitmapImage& bitmap);
// Equality of the engine icons behind two handles; handles without an object are equal only to
// each other.
bool iconsEqual(const qor::IIcon* a, const qor::IIcon* b);

} // namespace Qorvane

Q_DECLARE_METATYPE(Qorvane::Icon)
