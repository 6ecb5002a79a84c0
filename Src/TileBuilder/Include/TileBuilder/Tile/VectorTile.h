#pragma once
// The overlay's vector tile and its decoder, under the name its first callers include.
#include <TileBuilder/Tile/TileDecoder.h>
