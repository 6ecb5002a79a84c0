#pragma once
// pz::IPipelineOperations: a word of state flags with a stack of saved words, so that code can
// change flags and later return to the state it found. A derived class defines the bits and may
// override SetFlag / ResetFlag to apply each change as it is made; RestoreFlags bypasses them.
#include <Platform/STL/stl_vector.h>

namespace pz {

class IPipelineOperations {
public:
    IPipelineOperations() = default;
    // Frees the stack's storage.
    virtual ~IPipelineOperations();

    // Clears every flag.
    virtual void ResetFlags();
    virtual void SetFlag(int mask);
    virtual void ResetFlag(int mask);
    // True when any bit of mask is set.
    virtual bool IsFlagSet(int mask) const;
    // True when any flag is set.
    virtual bool IsOneFlagSet() const;
    // Pushes the current word; when the stack cannot grow nothing is pushed and the stack's
    // allocation-failed flag is set.
    virtual void SaveFlags();
    // Sets the word to PopSavedFlags() directly, without SetFlag or ResetFlag.
    virtual void RestoreFlags();
    // Removes and returns the top of the stack; on an empty stack returns the current word and
    // changes nothing.
    virtual unsigned int PopSavedFlags();

protected:
    uint32 m_Flags = 0;
    vector<uint32> m_SavedFlags; // top at the end
};

} // namespace pz
