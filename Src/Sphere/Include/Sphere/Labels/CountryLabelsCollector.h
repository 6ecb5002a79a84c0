#pragma once
// The label collector of country names (the country nodes layer).
#include <Sphere/Labels/PendingLabelCollector.h>

class CountryLabelsCollector : public CPendingLabelCollector {};
