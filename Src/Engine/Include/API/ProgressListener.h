#pragma once
// The application's progress callback. The engine calls it on the API thread only (through the
// safe notifier); getNotifyProgressInterval may be asked from any thread.
#include <API/String.h>

namespace qor {

class IProgressListener {
public:
    virtual ~IProgressListener() = default;
    virtual void notifyStart(bool hasProgress) = 0;
    // The scale of progress values the service reports (100: per cent).
    virtual int getProgressMultiplier() const { return 100; }
    // Milliseconds between two progress reports.
    virtual int getNotifyProgressInterval() const { return 200; }
    virtual void notifyProgress(int progress) { (void)progress; }
    virtual void notifyStatusChanged(int status) { (void)status; }
    virtual void notifyComplete(int result, String hint) = 0;
};

} // namespace qor

#include <functional>
#include <memory>

namespace qor {

// A ready-made progress listener over four callables (completion required, the others may be
// empty); it only exists as a shared object, made by produce in one allocation.
class FunctionalProgressListener : public IProgressListener,
                                   public std::enable_shared_from_this<FunctionalProgressListener> {
    struct __allow_private_constructor {
    };

public:
    using CompleteFn = std::function<void(int result, String hint)>;
    using StartFn = std::function<void(bool hasProgress)>;
    using StatusFn = std::function<void(int status)>;
    using ProgressFn = std::function<void(int progress)>;

    FunctionalProgressListener(__allow_private_constructor, CompleteFn complete, StartFn start, StatusFn status,
                               ProgressFn progress)
        : onComplete(std::move(complete)), onStart(std::move(start)), onStatusChanged(std::move(status)),
          onProgress(std::move(progress))
    {
    }

    static std::shared_ptr<FunctionalProgressListener> produce(CompleteFn complete, StartFn start = nullptr,
                                                               StatusFn status = nullptr, ProgressFn progress = nullptr)
    {
        return std::make_shared<FunctionalProgressListener>(__allow_private_constructor{}, std::move(complete),
                                                            std::move(start), std::move(status), std::move(progress));
    }

    void notifyStart(bool hasProgress) override
    {
        if (onStart)
            onStart(hasProgress);
    }
    void notifyProgress(int progress) override
    {
        if (onProgress)
            onProgress(progress);
    }
    void notifyStatusChanged(int status) override
    {
        if (onStatusChanged)
            onStatusChanged(status);
    }
    void notifyComplete(int result, String hint) override
    {
        if (onComplete)
            onComplete(result, hint);
        m_keepAlive.reset();
    }

    CompleteFn onComplete;
    StartFn onStart;
    StatusFn onStatusChanged;
    ProgressFn onProgress;

private:
    // Nothing fills it yet; emptied after each completion.
    std::shared_ptr<FunctionalProgressListener> m_keepAlive;
};

} // namespace qor
