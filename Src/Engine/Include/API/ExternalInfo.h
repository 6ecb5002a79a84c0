#pragma once
// Place information for the application: encyclopaedia and business details of a landmark.

namespace qor {

// The width in pixels of an encyclopaedia image asked for; another value asks for that width.
enum EExternalImageQuality : int {
    EIQ_Low = 480,
    EIQ_Medium = 720,
    EIQ_High = 1080,
};

} // namespace qor
