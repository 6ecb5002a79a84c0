#pragma once
// What the tile disk cache's targets share: a failed check ends the run as a finding.
namespace diskcachefuzz {

inline void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace diskcachefuzz
