#pragma once
// Stand-in for the execution controller of the event sources until they land here: no
// controller runs. Its owner replaces the bodies in this file.

namespace esm {

class ExecutionControllerHolder {
public:
    // Stops the execution controller of the event sources.
    static void Stop() {}
};

} // namespace esm
