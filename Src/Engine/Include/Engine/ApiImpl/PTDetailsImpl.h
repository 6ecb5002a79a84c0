#pragma once
// The public-transport views and enumerations of the route API (API/PTInformation.h) with the
// engine's value objects behind them (alerts, translations, ticket offers).
#include <Engine/ApiImpl/PTInformation.h>
