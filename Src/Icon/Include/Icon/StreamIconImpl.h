#pragma once
// An icon over an image the engine holds itself: encoded bytes handed in (BMP, JPEG, PNG, GIF by
// detection, CVG), a picture the engine drew, or an image fetched only when drawn. Its uid has
// type 9 and comes from the content. Clones share the image, the bytes and the fetch data.
#include <API/Icon.h>
#include <Engine/ApiImpl/ProducerSeam.h>
#include <Icon/IconImpl.h>
#include <Icon/ImageType.h>
#include <Platform/Graphics/Offscreen.h>
#include <Platform/IO/MemStream.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>

namespace qor {
enum EImageFileFormat : int;
}

namespace icon {

class StreamIconImpl : public IAspectRatioIcon {
public:
    // Fills the empty buffer with the encoded image from the four loader arguments; success.
    using TLoader = pz::function<bool, const unsigned long&, unsigned int, const unsigned long&, unsigned int, pz::BinMem&>;
    // An image fetched at every draw.
    struct TStreamInfo {
        unsigned long m_nArg1 = 0;
        unsigned int m_nArg2 = 0;
        unsigned long m_nArg3 = 0;
        unsigned int m_nArg4 = 0;
        unsigned int m_nWidth = 0, m_nHeight = 0;
        TLoader m_Loader;
    };

    // Nothing held: image type -1, uid 0xFFFFFFFF.
    StreamIconImpl() = default;
    // A copy of an image with pixels (an image without leaves the icon empty).
    explicit StreamIconImpl(const pz::Offscreen& image);
    // Holds the bytes and decodes BMP, JPEG and PNG (CVG stays encoded); a failed decode or
    // another type leaves uid and image type unset.
    StreamIconImpl(ImageType type, pz::shared_ptr<pz::BinMem> bytes);
    // An image fetched by loader at every draw, of the given size; uid the low 32 bits of a.
    StreamIconImpl(ImageType type, unsigned long a, unsigned int b, unsigned long c, unsigned int d, unsigned int width,
                   unsigned int height, TLoader loader);

    // A new icon (count 1, the caller's) from encoded bytes of format 0 BMP, 1 JPEG, 3 PNG or 6
    // detected: 0; -4 another format; -14 no memory; -15 bytes that do not decode. A maker set
    // on the seam answers first.
    using TBytesSeam = qorImpl::TProducerSeam<StreamIconImpl, int(qor::IIcon*& out, qor::EImageFileFormat format,
                                                                  const unsigned char* bytes, unsigned size)>;
    static int Produce(qor::IIcon*& out, qor::EImageFileFormat format, const unsigned char* bytes, unsigned size);
    // The same from an image file chosen by its extension (bmp, png, jpg, jpeg, cvg): -11 a file
    // that cannot be opened, -4 another extension, -15 bytes that do not decode.
    using TFileSeam = qorImpl::TProducerSeam<StreamIconImpl*, int(qor::IIcon*& out, const char16_t* path)>;
    static int Produce(qor::IIcon*& out, const char16_t* path);

    int GetUid() const override { return static_cast<int>(m_nUid); }
    // The fetch size, else the decoded image's, else 0 x 0.
    qor::SizeType<int> GetSize() const override;
    // 0; -15 nothing to draw or a bad bitmap; -21 a failed fetch, decode or draw.
    int Render(qor::IBitmap& bitmap) const override;
    using IIconBase::Render;
    qor::IIcon* Clone() const override;
    // The encoded bytes at their start, or null.
    pz::BinMem* GetStream() const;
    const StreamIconImpl* GetStreamIconImpl() const override { return this; }
    using IIconBase::GetStreamIconImpl;

    ImageType GetImageType() const { return m_nType; }
    const pz::shared_ptr<pz::Offscreen>& GetImage() const { return m_pImage; }

private:
    // Decodes the held bytes into a new image in the drawing format, detected kinds through the
    // general loader; false on failure.
    bool Decode(int sourceType, bool detected);
    void SetUidOfBytes();
    // Decodes a new icon's bytes (source 0: none) and hands it out: 0, or -15 with the icon
    // deleted.
    static int Finish(StreamIconImpl* icon, int source, bool detected, ImageType type, qor::IIcon*& out);
    int RenderImage(qor::IBitmap& bitmap) const;

    // Replaced by a converted copy at a draw into another colour type.
    mutable pz::shared_ptr<pz::Offscreen> m_pImage;
    pz::shared_ptr<pz::BinMem> m_pBytes;
    pz::shared_ptr<TStreamInfo> m_pStreamInfo;
    ImageType m_nType = eImageUnknown;
    unsigned int m_nUid = kNoIconUid;
};

} // namespace icon
