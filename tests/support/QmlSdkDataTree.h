#pragma once
// For a child process of the QML layer's tests that starts the engine's own SDK: a data tree in a scratch
// folder removed at exit, the Qt-side manager's environment pointing at it and the engine's SDK as its
// creation. The caller keeps a ScopedMapListStorage while the SDK runs.
#include "Platform/IO/FileTestUtil.h"
#include "support/SdkDataTree.h"
#include <xqmanager.h>

#include <cstdlib>
#include <string>

namespace qortest {

// Ends the process with 3 when the tree cannot be written.
inline void UseSdkDataTreeForQml()
{
    // Made before the manager, so removed after its static released the SDK.
    static FileScratch dir;
    const std::string root = dir / "root";
    if (!MakeSdkDataTree(root))
        std::_Exit(3);
    ::setenv("QORVANE_RESOURCES_PATH", root.c_str(), 1);
    ::setenv("QORVANE_DATA_PATH", root.c_str(), 1);
    Qorvane::XqManager::setSdkCreator(&qor::CreateSDKInstance);
}

} // namespace qortest
