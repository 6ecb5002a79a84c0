#pragma once
// A listener that writes each JSON event as one line of text, so that event streams compare as
// strings; it can refuse the n-th event and note the parser's consumed count at every event.
#include <Platform/JSON/YajlParser.h>
#include <cstdio>
#include <string>
#include <vector>

namespace qortest {

class JsonEventLog : public pz::YajlParser::IYajlListener {
public:
    std::vector<std::string> events;
    std::vector<unsigned long> consumed; // GetConsumedDataSize at each event, when a parser is set
    pz::YajlParser* parser = nullptr;
    long refuseAt = -1;                  // index of the event to refuse
    bool rawNumbers = false;             // NumberVal kept (false: the interface's default refusal)

    bool NullVal() override { return Add("null"); }
    bool BoolVal(bool v) override { return Add(v ? "true" : "false"); }
    bool IntVal(long v) override { return Add("i:" + std::to_string(v)); }
    bool DoubleVal(double v) override
    {
        char text[40];
        std::snprintf(text, sizeof text, "d:%.17g", v);
        return Add(text);
    }
    bool NumberVal(const char* t, unsigned long n) override
    {
        return rawNumbers ? Add("n:" + std::string(t, n)) : pz::YajlParser::IYajlListener::NumberVal(t, n);
    }
    bool StringVal(const char* t, unsigned long n) override { return Add("s:" + std::string(t, n)); }
    bool StartMap() override { return Add("{"); }
    bool MapKey(const char* t, unsigned long n) override { return Add("k:" + std::string(t, n)); }
    bool EndMap() override { return Add("}"); }
    bool StartArray() override { return Add("["); }
    bool EndArray() override { return Add("]"); }

    std::string Joined() const
    {
        std::string all;
        for (const std::string& e : events)
            all += e + "\n";
        return all;
    }

private:
    bool Add(std::string e)
    {
        if (parser)
            consumed.push_back(parser->GetConsumedDataSize());
        events.push_back(std::move(e));
        return static_cast<long>(events.size()) - 1 != refuseAt;
    }
};

} // namespace qortest
