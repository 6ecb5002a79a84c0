#pragma once
// Set-up of the regular-expression library (PCRE and its C++ wrapper): its memory hooks go to the
// platform heap, so that compiled expressions and match frames are counted with the engine's
// memory and released through it.
namespace pz {

// Once, by platform start-up, before any expression is compiled. Routes PCRE's heap and
// match-frame allocation and release through the platform memory manager; while no platform
// runs, PCRE's allocations fail and its releases become orphan reports.
void PcreInit();
// By platform shut-down. The hooks stay: expressions compiled before still release through them.
void PcreExit();

} // namespace pz
