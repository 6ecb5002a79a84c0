#pragma once
// The maker behind a producer of a subsystem that is not built yet. While no maker is set the
// producer makes nothing and answers -45 (this SDK lacks the capability); a host or a test sets
// one in its place, as with the resources' create callbacks. Tag names the producer.
#include <functional>
#include <memory>
#include <utility>

namespace qorImpl {

template <class Tag, class Signature> class TProducerSeam;

template <class Tag, class R, class... A> class TProducerSeam<Tag, R(A...)> {
public:
    using TMaker = std::function<R(A...)>;
    static void SetMaker(TMaker maker) { Maker() = std::move(maker); }
    static void RemoveMaker() { Maker() = nullptr; }
    static const TMaker& GetMaker() { return Maker(); }

    // The maker's result with what it made in out; without a maker, out is empty and -45.
    template <class O, class... P> static int Produce(O*& out, P&&... args)
    {
        if (const TMaker& make = Maker())
            return make(out, std::forward<P>(args)...);
        out = nullptr;
        return -45;
    }
    template <class O, class... P> static int Produce(std::shared_ptr<O>& out, P&&... args)
    {
        if (const TMaker& make = Maker())
            return make(out, std::forward<P>(args)...);
        out.reset();
        return -45;
    }

private:
    static TMaker& Maker()
    {
        static TMaker maker;
        return maker;
    }
};

} // namespace qorImpl
