#pragma once
// The kinds of encoded image bytes the icons know; the low nibble of an icon record's kind byte.
namespace icon {

// -1: not known.
enum ImageType : int {
    eImageUnknown = -1,
    eImageBMP = 0,
    eImageJPEG = 1,
    eImagePNG = 2,
    eImageGIF = 3,
    eImagePassThrough = 4,
    eImageCVG = 5,
    eImageSVG = 7,
};

} // namespace icon
