#pragma once
// Stand-in for the camera view interface until the camera view lands here: only its enumerations
// of easing curves, which the camera animations and the style zoom stops share, and of the camera's
// motion states, which select who computes the next pose each frame. The camera view's
// owner adds the interface itself to this file; the users of the enumeration do not change.

class ICameraView {
public:
    // The easing curves of EasingFunctions, grouped by family in the order In, Out, InOut.
    enum easingType : int {
        EasingLinear = 0,
        EasingQuadraticIn = 1,
        EasingQuadraticOut = 2,
        EasingQuadraticInOut = 3,
        EasingCubicIn = 4,
        EasingCubicOut = 5,
        EasingCubicInOut = 6,
        EasingQuarticIn = 7,
        EasingQuarticOut = 8,
        EasingQuarticInOut = 9,
        EasingQuinticIn = 10,
        EasingQuinticOut = 11,
        EasingQuinticInOut = 12,
        EasingSinusoidalIn = 13,
        EasingSinusoidalOut = 14,
        EasingSinusoidalInOut = 15,
        EasingExponentialIn = 16,
        EasingExponentialOut = 17,
        EasingExponentialInOut = 18,
        EasingCircularIn = 19,
        EasingCircularOut = 20,
        EasingCircularInOut = 21,
        EasingElasticIn = 22,
        EasingElasticOut = 23,
        EasingElasticInOut = 24,
        EasingBackIn = 25,
        EasingBackOut = 26,
        EasingBackInOut = 27,
        EasingBounceIn = 28,
        EasingBounceOut = 29,
        EasingBounceInOut = 30,
    };

    // The camera's motion; the camera drives these itself. Bit 0x8 marks a flight still waiting
    // for its moving target's first valid position.
    enum flightType : int {
        eIdle = 0,
        eTracking = 0x400,
        eGlobeFly = 0x800,
        eFlyToMovingTarget = 0x808,
        eLinearFly = 0x810,
    };
};
