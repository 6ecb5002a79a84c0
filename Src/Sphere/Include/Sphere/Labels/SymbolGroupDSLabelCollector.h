#pragma once
// The label collector of foreign-database symbol groups.
#include <Sphere/Labels/PendingLabelCollector.h>

class CSymbolGroupDSLabelCollector : public CPendingLabelCollector {};
