#pragma once
// A route or search calculation's error: 0 success, 5 cancelled, 8 failed, 16 network error,
// 18 busy.
#include <Platform/Types.h>

using TAlgErrors = int32;

// A finished calculation whose result could not be published while the engine named no reason:
// told to the application as "no route" (-18), never as success.
constexpr TAlgErrors kAlgErrPublishFailed = 40;
