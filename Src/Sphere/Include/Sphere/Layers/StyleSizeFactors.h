#pragma once
// The factors by which style text and icon sizes grow on the current screens. They come from the
// SDK's render parameters, which this library cannot reach: the engine installs their source at
// start-up and removes it at shutdown. Without a source both factors are 1.
struct TStyleSizeFactors {
    double m_font = 1.0;
    double m_icon = 1.0;
};

class CStyleSizeFactors {
public:
    using TSource = TStyleSizeFactors (*)();
    // Null removes the source. Set while no layer is being prepared (start-up, shutdown).
    static void SetSource(TSource source);
    static TStyleSizeFactors Get();
};
