#pragma once
// The QML value of a turn image drawn from a junction model: the engine draws it at any size in
// four colours that the caller chooses (arrow inner, arrow outer, slot inner, slot outer).
#include <API/AbstractGeometryImage.h>

#include <QColor>
#include <QImage>
#include <QMetaType>
#include <QObject>
#include <QSize>

namespace Qorvane {

class DynamicIcon {
    Q_GADGET
    Q_PROPERTY(bool valid READ isValid CONSTANT)
public:
    DynamicIcon() = default;
    explicit DynamicIcon(qor::AbstractGeometryImage image) : m_image(std::move(image)) {}

    bool isValid() const;
    // Drawn in the four colours over transparent pixels; the engine's result becomes the last
    // API result. Null for an invalid icon.
    Q_INVOKABLE QImage image(const QSize& size, const QColor& arrowInner, const QColor& arrowOuter,
                             const QColor& slotInner, const QColor& slotOuter) const;
    // Without colours the engine draws nothing: the transparent image, null for an invalid icon.
    Q_INVOKABLE QImage image(const QSize& size) const;
    const qor::AbstractGeometryImage& image() const { return m_image; }

    bool operator==(const DynamicIcon& other) const;
    bool operator!=(const DynamicIcon& other) const { return !(*this == other); }

private:
    qor::AbstractGeometryImage m_image;
};

} // namespace Qorvane

Q_DECLARE_METATYPE(Qorvane::DynamicIcon)
