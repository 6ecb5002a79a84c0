#pragma once
// The share of the sensor pipeline's execution controller that each of its timers keeps, and the
// shut-down hook that silences every timer callback.
#include <Platform/STL/shared_ptr.h>

namespace pz {
class MultiTimer;
}

namespace esm {

class ExecutionController;

class ExecutionControllerHolder {
public:
    explicit ExecutionControllerHolder(pz::shared_ptr<ExecutionController> controller);
    ~ExecutionControllerHolder();
    ExecutionControllerHolder(const ExecutionControllerHolder&) = delete;
    ExecutionControllerHolder& operator=(const ExecutionControllerHolder&) = delete;

    // The held controller, or the platform's main timer when none is held.
    pz::MultiTimer* GetMainTimer();

    // Stops the shared controller's ticks (SDK shut-down): no timer callback runs after it
    // returns. The controller and its timers stay until their owners let go; controllers already
    // let go inside their own tick are freed. Not from a callback.
    static void Stop();

protected:
    pz::shared_ptr<ExecutionController> m_pController;
    pz::MultiTimer* m_pMultiTimer;
};

} // namespace esm
