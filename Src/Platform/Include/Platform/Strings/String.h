#pragma once
// The string classes: storage model, heap, fixed and view strings of both families.
#include <Platform/Strings/DString.h>
