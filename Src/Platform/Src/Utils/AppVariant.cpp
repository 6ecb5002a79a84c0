#include <Platform/Utils/AppVariant.h>

namespace pz {
uint32 TAppVariant::m_nAppVariant = 0;
} // namespace pz
