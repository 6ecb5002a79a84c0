#pragma once
// Seam: the engine's thread object arrives with the threads; until then only the sleep that the
// locks use exists.
namespace pz {
class Thread {
public:
    // Sleeps that long, resuming after interruptions; 0 only yields the processor.
    static void Sleep(unsigned int ms);
};
} // namespace pz
