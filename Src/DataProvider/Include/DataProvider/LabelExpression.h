#pragma once
// A label expression (a JSON array of operations) evaluated into a label text; every attribute
// the expression names is asked of the caller's resolver. The evaluator of the overlays' label
// expressions is not here yet: until it lands, the evaluator set with SetEvaluator runs, and
// without one nothing is produced.
#include <Platform/Strings/DString.h>

#include <functional>
#include <mutex>

namespace dp {

class CLabelExpression {
public:
    // True with the attribute's value; false when the key has none.
    using TResolver = std::function<bool(pz::StringA& value, const pz::StringA& key)>;
    using TEvaluator = std::function<bool(pz::StringA& out, const pz::StringA& expression, const TResolver& resolver)>;

    static void SetEvaluator(TEvaluator evaluator)
    {
        std::lock_guard<std::mutex> lock(Sync());
        Evaluator() = std::move(evaluator);
    }

    // out (UTF-8) holds the label; false when nothing could be evaluated.
    bool ParseLabelExpression(pz::StringA& out, const pz::StringA& expression, const TResolver& resolver)
    {
        TEvaluator evaluator;
        {
            std::lock_guard<std::mutex> lock(Sync());
            evaluator = Evaluator();
        }
        return evaluator && evaluator(out, expression, resolver);
    }

private:
    static std::mutex& Sync()
    {
        static std::mutex sync;
        return sync;
    }
    static TEvaluator& Evaluator()
    {
        static TEvaluator evaluator;
        return evaluator;
    }
};

} // namespace dp
