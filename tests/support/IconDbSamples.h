#pragma once
// Stand-in icons for icon database files: a small CVG (a filled square of a colour taken from
// the key, of a natural size w x h) for every built-in key the engine's later parts ask for, and
// the record of encoded pixel-image bytes. Files are written by the icon database writer.
#include "support/CVGWriter.h"
#include <IconDbWriter/IconDbWriter.h>

#include <string>
#include <vector>

namespace qortest {

inline std::string SampleCvg(uint32_t colour, double w = 24, double h = 24)
{
    CvgWriter cvg;
    cvg.Size(w, h).FillRect(0, 0, w, h, colour & 0xFFFFFF).End();
    const CvgWriter::Bytes bytes = cvg.Image();
    return std::string(bytes.begin(), bytes.end());
}

inline icondbwriter::IconRecord CvgRecord(int32_t key, double w = 24, double h = 24)
{
    icondbwriter::IconRecord r;
    r.key = key;
    r.kind = 0x15;
    r.bytes = SampleCvg(uint32_t(key) * 2654435761u, w, h);
    return r;
}

// A version-1 record of pixel-image bytes with its stored size.
inline icondbwriter::IconRecord PixelRecord(int32_t key, int type, const std::string& bytes, int w, int h)
{
    icondbwriter::IconRecord r;
    r.key = key;
    r.kind = uint8_t(0x10 | type);
    r.width = w;
    r.height = h;
    r.bytes = bytes;
    return r;
}

// The built-in keys the engine asks for: 4083-4136, 4095, 6008, 6029, 6069, 6070, 6102, 6103,
// 6108, 16043, 24257-24267, 28000-28233, 44001-44007, 54002.
inline std::vector<int32_t> StandInIconKeys()
{
    std::vector<int32_t> keys;
    for (int32_t k = 4083; k <= 4136; ++k)
        keys.push_back(k);
    for (int32_t k : {6008, 6029, 6069, 6070, 6102, 6103, 6108, 16043})
        keys.push_back(k);
    for (int32_t k = 24257; k <= 24267; ++k)
        keys.push_back(k);
    for (int32_t k = 28000; k <= 28233; ++k)
        keys.push_back(k);
    for (int32_t k = 44001; k <= 44007; ++k)
        keys.push_back(k);
    keys.push_back(54002);
    return keys;
}

inline std::vector<icondbwriter::IconRecord> StandInIcons()
{
    std::vector<icondbwriter::IconRecord> icons;
    for (int32_t k : StandInIconKeys())
        icons.push_back(CvgRecord(k));
    return icons;
}

// Natural widths of the lane image's stand-in pieces, all 24 high: the base lane 24257 is 10
// wide, the dividers 4, the lane without directions 12, the type-4 lane 16 and the direction
// shapes 12 to 18 by id, so that a wrong choice of shape shows in the picture's width.
inline int LaneStandInWidth(int32_t key)
{
    if (key == 24257)
        return 10;
    for (int32_t d : {4108, 4085, 4125, 4095, 4090, 4099, 4103, 4113, 4117, 4121, 4123, 4127, 4129})
        if (key == d)
            return 4;
    if (key == 4131)
        return 12;
    if (key == 4132)
        return 16;
    return 12 + (key % 4) * 2;
}

// The lane pieces 4083-4136 and 24257 at those widths.
inline std::vector<icondbwriter::IconRecord> LaneStandInIcons()
{
    std::vector<icondbwriter::IconRecord> icons;
    for (int32_t k = 4083; k <= 4136; ++k)
        icons.push_back(CvgRecord(k, LaneStandInWidth(k), 24));
    icons.push_back(CvgRecord(24257, LaneStandInWidth(24257), 24));
    return icons;
}

// Writes the stand-in read-only database; false (with the writer's message) on failure.
inline bool WriteStandInIconDb(const std::string& path, std::string* error = nullptr)
{
    std::string e;
    const bool ok = icondbwriter::WriteIconDb(path, StandInIcons(), e);
    if (error)
        *error = e;
    return ok;
}

// The turn image's pieces 28000-28233 (the restriction mark 28135 and the intermediate-turn
// marks 28148-28151 among them), sized to fit their anchors.
// Designs: roads 26 x 26 in one grey, the ring 40 x 40; arrows in white with a frame of
// the reference colour, 32 x 32 (the bent ones 48 x 48); marks 12 x 12. The design colour is
// written blue, green, red from the low byte.
constexpr uint32_t kTurnReferenceDesign = 0x7F5B00;
inline std::string FramedCvg(double w, double h, uint32_t fill, double frame = 0, uint32_t inner = 0)
{
    CvgWriter cvg;
    cvg.Size(w, h).FillRect(0, 0, w, h, fill);
    if (frame > 0)
        cvg.FillRect(frame, frame, w - 2 * frame, h - 2 * frame, inner);
    cvg.End();
    const CvgWriter::Bytes bytes = cvg.Image();
    return std::string(bytes.begin(), bytes.end());
}

inline std::vector<icondbwriter::IconRecord> TurnStandInIcons(bool withInnerRing = true)
{
    std::vector<icondbwriter::IconRecord> icons;
    for (int32_t k = 28000; k <= 28233; ++k) {
        if (k == 28049 && !withInnerRing)
            continue;
        icondbwriter::IconRecord r;
        r.key = k;
        r.kind = 0x15;
        const bool road = (k >= 28051 && k <= 28074) || (k >= 28152 && k <= 28175) || (k >= 28189 && k <= 28212);
        const bool mark = k == 28135 || (k >= 28148 && k <= 28151);
        if (road)
            r.bytes = FramedCvg(26, 26, 0x808080);
        else if (k == 28049 || k == 28050)
            r.bytes = FramedCvg(40, 40, 0x808080);
        else if (mark)
            r.bytes = FramedCvg(12, 12, 0xFFFFFF);
        else if (k >= 28226 && k <= 28233)
            r.bytes = FramedCvg(48, 48, kTurnReferenceDesign, 6, 0xFFFFFF);
        else
            r.bytes = FramedCvg(32, 32, kTurnReferenceDesign, 6, 0xFFFFFF);
        icons.push_back(r);
    }
    return icons;
}

} // namespace qortest
