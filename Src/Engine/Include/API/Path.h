#pragma once
// A path of the application (a polyline in parts) as the API sees it; shared and reference
// counted. Its operations come with markers and paths.
#include <API/Shared.h>

namespace qor {

class IPath : public IShared {
};

} // namespace qor
