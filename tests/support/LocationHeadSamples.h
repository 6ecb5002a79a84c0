#pragma once
// The location index heads the reader's tests share, as descriptions for the map writer.
#include <MapWriter/LocationHeadWriter.h>

namespace qortest {

// Version 3 (one part): blocks 1..4 of 10, 1, 2, 3 bytes; value 7; block 6 of 4, block 7 of 5.
// Version 2 (two parts): block 1 parts 10, 20; block 2 parts 1, 2; values 7, 8; block 6 parts 3, 4;
// block 7 parts 5, 6. Both: block 5 of 9 bytes with value 11; block 8 of 12; tail value 13; tail
// values 0x21..0x29; tail bytes 0xE1, 0xE2 (written by version 3 only).
inline mapwriter::TLocHeadDesc SampleLocHead(bool version3)
{
    mapwriter::TLocHeadDesc d;
    if (version3) {
        d.block1 = {10};
        d.block2 = {1};
        d.block3 = {2};
        d.block4 = {3};
        d.values = {7};
        d.block6 = {4};
        d.block7 = {5};
    } else {
        d.block1 = {10, 20};
        d.block2 = {1, 2};
        d.values = {7, 8};
        d.block6 = {3, 4};
        d.block7 = {5, 6};
    }
    d.block5Size = 9;
    d.block5Value = 11;
    d.block8Size = 12;
    d.tailValue = 13;
    for (uint32_t i = 0; i < 9; ++i)
        d.tailValues[i] = 0x21 + i;
    d.tailByte1 = 0xE1;
    d.tailByte2 = 0xE2;
    return d;
}

} // namespace qortest
