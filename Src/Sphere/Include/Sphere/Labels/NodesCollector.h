#pragma once
// The label collector of the map database's point symbols (the nodes layers).
#include <Sphere/Labels/PendingLabelCollector.h>

class NodesCollector : public CPendingLabelCollector {};
