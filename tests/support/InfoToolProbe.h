#pragma once
// Reads and sets the info tool's request-pending flag, which only the tool's lookups move.
#include <Engine/ApiImpl/MapView/InfoTool.h>

namespace qorImpl {
class CInfoToolProbe {
public:
    static void SetRequestPending(CInfoTool& tool, bool pending) { tool.m_requestPending = pending; }
    static bool RequestPending(const CInfoTool& tool) { return tool.m_requestPending; }
};
} // namespace qorImpl
