#pragma once
// Seam: the numeric kernels' function table. The vector-math subsystem fills it with the
// portable filter and array kernels.
namespace pz {

// Fills the kernel table; once, last in platform start-up.
void VCMSInitFunctions();

} // namespace pz
