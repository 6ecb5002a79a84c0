#pragma once
// The easing curves of camera animations and style zoom stops: the classic tweening equations
// normalised to progress 0..1 (0 at the start, 1 at the end), all in double. Pure functions,
// callable from any thread.
#include <Sphere/ICameraView.h>

class EasingFunctions {
public:
    // The curve of type at t; a type outside 0..30 (negative ones too) returns t. t is not clamped.
    static double tweenEasingFunction(double t, ICameraView::easingType type);
    // The remaining fraction 1 - curve(x) with x clamped to 0..1; a type outside 0..30 gives 1 - x^4.
    static double easingFunction(double x, int type);

    static double Tween_LinearEasing(double t);
    static double Tween_QuadraticInEasing(double t);
    static double Tween_QuadraticOutEasing(double t);
    static double Tween_QuadraticInOutEasing(double t);
    static double Tween_CubicInEasing(double t);
    static double Tween_CubicOutEasing(double t);
    static double Tween_CubicInOutEasing(double t);
    static double Tween_QuarticInEasing(double t);
    static double Tween_QuarticOutEasing(double t);
    static double Tween_QuarticInOutEasing(double t);
    static double Tween_QuinticInEasing(double t);
    static double Tween_QuinticOutEasing(double t);
    static double Tween_QuinticInOutEasing(double t);
    static double Tween_SinusoidalInEasing(double t);
    static double Tween_SinusoidalOutEasing(double t);
    static double Tween_SinusoidalInOutEasing(double t);
    static double Tween_ExponentialInEasing(double t);
    static double Tween_ExponentialOutEasing(double t);
    static double Tween_ExponentialInOutEasing(double t);
    static double Tween_CircularInEasing(double t);
    static double Tween_CircularOutEasing(double t);
    static double Tween_CircularInOutEasing(double t);
    static double Tween_ElasticInEasing(double t);
    static double Tween_ElasticOutEasing(double t);
    static double Tween_ElasticInOutEasing(double t);
    static double Tween_BackInEasing(double t);
    static double Tween_BackOutEasing(double t);
    static double Tween_BackInOutEasing(double t);
    static double Tween_BounceInEasing(double t);
    static double Tween_BounceOutEasing(double t);
    static double Tween_BounceInOutEasing(double t);
};
