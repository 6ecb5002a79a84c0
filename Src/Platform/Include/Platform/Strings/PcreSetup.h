#pragma once
// Seam: set-up of the regular-expression library. Stands for the regular-expression wrapper,
// which routes the library's memory through the platform heap and keeps the shared empty string.
namespace pz {

// Once, by platform start-up, before any expression is compiled.
void PcreInit();
// By platform shut-down; nothing when PcreInit made nothing.
void PcreExit();

} // namespace pz
