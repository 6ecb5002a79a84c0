// JSON events from outside bytes (byte 0: bit 0 comments, bit 1 raw numbers; it also seeds the
// cuts): the document whole, in random chunks, and from a stream that lends views of random size
// or only copies, must give the same events and the same verdict.
#include "Platform/JSON/JsonEventLog.h"
#include "Platform/JSON/TextStream.h"
#include <Platform/JSON/YajlParser.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace pz;

namespace {

struct Run {
    bool ok;
    std::string events;
    std::vector<unsigned long> consumed;
};

template <class Feed> Run Parse(uint8_t flags, Feed feed)
{
    qortest::JsonEventLog log;
    log.rawNumbers = (flags & 2) != 0;
    YajlParser parser(&log);
    log.parser = &parser;
    parser.UseComments((flags & 1) != 0);
    StringA error;
    const bool ok = feed(parser, error);
    // A failure always explains itself with an offset and a window.
    if (!ok && !error.IsEmpty() && std::string(error.GetString()).find("#offset: ") == std::string::npos)
        std::abort();
    return {ok, log.Joined(), log.consumed};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    const std::string doc(reinterpret_cast<const char*>(data + 1), size - 1);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(doc.data());
    uint32_t seed = 0x9E3779B9u ^ flags ^ static_cast<uint32_t>(size);
    auto next = [&seed](uint32_t bound) {
        seed = seed * 1664525u + 1013904223u;
        return bound ? (seed >> 8) % bound : 0u;
    };

    const Run whole = Parse(flags, [&](YajlParser& p, StringA& e) { return p.Parse(bytes, doc.size(), true, &e, (flags & 2) != 0); });
    const Run chunks = Parse(flags, [&](YajlParser& p, StringA& e) {
        size_t at = 0;
        while (at < doc.size()) {
            const size_t n = 1 + next(static_cast<uint32_t>(doc.size() - at));
            const bool last = at + n == doc.size() && (next(2) == 0);
            if (!p.Parse(bytes + at, n, last, &e, (flags & 2) != 0))
                return false;
            at += n;
            if (last)
                return true;
        }
        return p.Parse(nullptr, 0, true, &e, (flags & 2) != 0);
    });
    const unsigned long view = next(3) == 0 ? 0 : 1 + next(64);
    const Run stream = Parse(flags, [&](YajlParser& p, StringA& e) {
        qortest::TextStream in(doc, view);
        return p.Parse(in, &e, (flags & 2) != 0);
    });
    // Whole and streamed, the consumed count climbs through the document.
    for (const Run* run : {&whole, &stream})
        for (size_t i = 0; i < run->consumed.size(); ++i)
            if (run->consumed[i] > doc.size() || (i && run->consumed[i] < run->consumed[i - 1]))
                std::abort();
    if (whole.ok != chunks.ok || whole.events != chunks.events || whole.ok != stream.ok || whole.events != stream.events)
        std::abort();
    return 0;
}
