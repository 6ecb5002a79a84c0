// Browse sessions of the landmark storage on stores of tile level 5 and 12.
#include "support/LandmarkSearchStore.h"

#include <gtest/gtest.h>

namespace {
namespace LandmarkBrowseSession_test {
} // namespace LandmarkBrowseSession_test
} // namespace
