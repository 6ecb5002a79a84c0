// Outside image bytes typed by their signature, imported into a writable icon database and made
// into encoded-image icons. Byte 0: the import's image type (bits 0-2; the pass-through kind,
// which goes to the platform's TGA reader, is left out) and the Produce format (bits 4-6).
#include "support/FuzzPlatform.h"
#include <Icon/IconService.h>
#include <Icon/StreamIconImpl.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    if (size < 1)
        return 0;
    const unsigned char* bytes = data + 1;
    const unsigned n = static_cast<unsigned>(size - 1);
    icon::DB::Service::GetImageType(bytes, n);

    static const icon::ImageType kTypes[] = {icon::eImageBMP, icon::eImageJPEG, icon::eImagePNG, icon::eImageGIF,
                                             icon::eImageCVG, icon::eImageSVG, icon::eImageCVG, icon::eImagePNG};
    const std::u16string p = qorfuzz::ToU16(qorfuzz::ScratchPath("import.db"));
    icon::DB::Service db;
    if (db.Open(p.c_str(), true, false) == 0) {
        pz::BinMem in;
        in.Write(bytes, n);
        in.SeekStart();
        const unsigned long long first = db.Import(in, kTypes[data[0] & 7]);
        in.SeekStart();
        const unsigned long long again = db.Import(in, kTypes[data[0] & 7]);
        // Stored bytes are found again at their own key.
        if ((first >> 32) == 0)
            qorfuzz::Check(again == (0xFFFFFFFBull << 32 | (first & 0xFFFFFFFFu)));
    }

    qor::IIcon* made = nullptr;
    if (icon::StreamIconImpl::Produce(made, qor::EImageFileFormat((data[0] >> 4) & 7), bytes, n) == 0 && made) {
        made->GetSize();
        delete static_cast<icon::StreamIconImpl*>(made);
    }
    return 0;
}
