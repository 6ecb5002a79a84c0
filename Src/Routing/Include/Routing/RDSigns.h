#pragma once
// The signs of a guidance point, as the instruction records read them.
#include <Routing/Description/RDSigns.h>
