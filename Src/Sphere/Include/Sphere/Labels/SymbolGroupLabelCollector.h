#pragma once
// The label collector of symbol-group layers; it keeps the group labels in the layer's queue.
#include <Sphere/Labels/PendingLabelCollector.h>

class CSymbolGroupLabelCollector : public CPendingLabelCollector {};
