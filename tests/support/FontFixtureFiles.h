#pragma once
// The installed faces that stand in for the text renderer's seven slot files, by slot: the file
// name the renderer looks for and the face linked under it (tests, fuzz targets and seeds).

namespace qortest {

inline const char* const kFontFixtureFiles[7][2] = {
    {"Font-2.sys", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    {"Font-Bold2.sys", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
    {"Font-Italic2.sys", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf"},
    {"Font-Myanmar.sys", "/usr/share/fonts/truetype/noto/NotoSansMyanmar-Regular.ttf"},
    {"Font-Ethiopia.sys", "/usr/share/fonts/truetype/noto/NotoSansEthiopic-Regular.ttf"},
    {"Font-Arabic.sys", "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf"},
    {"Font-Cambodian.sys", "/usr/share/fonts/truetype/noto/NotoSansKhmer-Regular.ttf"},
};

} // namespace qortest
