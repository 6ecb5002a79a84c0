#pragma once
// Told how an animated camera operation ended; held, not owned, by whoever runs the operation.

class ICameraMovementEventCompletedCallback {
public:
    virtual ~ICameraMovementEventCompletedCallback() = default;
    virtual void onComplete() = 0;
    virtual void onCanceled() = 0;
};
