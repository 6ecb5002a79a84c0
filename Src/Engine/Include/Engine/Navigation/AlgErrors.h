#pragma once
// A route or search calculation's error: 0 success, 5 cancelled, 8 failed, 16 network error,
// 18 busy.
#include <Platform/Types.h>

using TAlgErrors = int32;
