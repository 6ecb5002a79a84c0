#pragma once
// Stand-in for the icons decoded from image bytes or an image file until the icon service draws:
// no decoder is here yet, so nothing is made (-45) unless a maker is set on the seam. Its owner
// replaces the bodies in this file.
#include <API/Icon.h>
#include <Engine/ApiImpl/ProducerSeam.h>

namespace qor {
enum EImageFileFormat : int;
}

namespace icon {

class StreamIconImpl {
public:
    // A new icon (count 1, the caller's) from encoded bytes and 0, or a negative result (-15 for
    // bytes that do not decode).
    using TBytesSeam = qorImpl::TProducerSeam<StreamIconImpl, int(qor::IIcon*& out, qor::EImageFileFormat format,
                                                                  const unsigned char* bytes, unsigned size)>;
    static int Produce(qor::IIcon*& out, qor::EImageFileFormat format, const unsigned char* bytes, unsigned size)
    {
        return TBytesSeam::Produce(out, format, bytes, size);
    }
    // The same from an image file.
    using TFileSeam = qorImpl::TProducerSeam<StreamIconImpl*, int(qor::IIcon*& out, const char16_t* path)>;
    static int Produce(qor::IIcon*& out, const char16_t* path) { return TFileSeam::Produce(out, path); }
};

} // namespace icon
