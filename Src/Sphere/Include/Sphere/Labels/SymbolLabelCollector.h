#pragma once
// The label collector of symbol layers: one label per visible symbol of a tile.
#include <Sphere/Labels/PendingLabelCollector.h>

class CSymbolLabelCollector : public CPendingLabelCollector {};
