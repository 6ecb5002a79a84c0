#pragma once
// Stand-in for the unified routing tiles manager until it lands (built on first use of unified
// routing data). Its owner replaces the body here.
#include <Platform/Alloc/MemMgr.h>

namespace DBReader {

class TUFHeaderMgr : public pzAlloc {};

} // namespace DBReader
