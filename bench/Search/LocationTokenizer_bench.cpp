// The location tokenizer beside PCRE2 on the same packed point-of-interest texts: 10^5 texts of a
// list, a street line with its number, a postal-code line, telephone, web, e-mail and external
// lines and free text, each split into the engine's address and contact list. The peer takes the
// same fields with one compiled 16-bit pattern per field (JIT-compiled where the library can) and
// writes them into the same objects. Nanoseconds per text, the ratio.
#include "support/BenchMain.h"

#include <Engine/ApiImpl/AddressInfoImpl.h>
#include <Engine/ApiImpl/ContactInfoImpl.h>
#include <Search/LocationTokenizer.h>

// Must stand before pcre2.h: with 16 the unsuffixed names such as pcre2_compile map to the 16-bit
// library, whose code units fit the char16_t text of pz::StringW.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr size_t kTexts = 100000;

std::vector<pz::StringW> g_texts;

// Widens char by char, with no UTF-8 decoding, so it holds for ASCII input, which the texts and
// patterns below are.
std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

void MakeTexts()
{
    g_texts.reserve(kTexts);
    for (size_t i = 0; i < kTexts; ++i) {
        const std::string n = std::to_string(i);
        // For i = 7 the first line is "Cafe 7 [Quarter 7;City 7;County 7;State 7;Country;cc]", the
        // street line "<8> Main Street 7" and the external line "Ext:3:a7;4:b7". Telephone, web,
        // e-mail and the two external entries make the five contact fields that both benchmarks
        // count, so a change to these lines must keep that count or change the 5 in both loops.
        const std::string text = "Cafe " + n + " [Quarter " + std::to_string(i % 97) + ";City " +
                                 std::to_string(i % 211) + ";County " + std::to_string(i % 31) + ";State " +
                                 std::to_string(i % 13) + ";Country;cc]\r<" + std::to_string(1 + i % 250) +
                                 "> Main Street " + n + "\r(" + std::to_string(10000 + i % 89999) + ")\rTel:+33 1 " +
                                 n + ",ext 2\rWeb:www.cafe" + n + ".example\rEmail:info" + n +
                                 "@example.org\rExt:3:a" + n + ";4:b" + n + "\rOpen daily from 8 to " +
                                 std::to_string(18 + i % 5) + "\rterrace and garden " + n;
        g_texts.emplace_back(U16(text).c_str());
    }
}

// Every text gives five contact fields; the time per text.
void PerText(benchmark::State& state, size_t phones)
{
    // Despite its name, phones is the number of texts that gave exactly five contact fields in the
    // last iteration. Any other total than kTexts turns the run into an error, so a time for
    // incomplete work is not taken for a result.
    if (phones != kTexts)
        state.SkipWithError("a text was not split whole");
    // kIsRate divides the value by the elapsed seconds and kInvert takes the reciprocal, which
    // leaves nanoseconds per text. Ten iterations are 10^6 texts, a value of 0.001; over 0.5 s
    // that gives 0.5 / 0.001 = 500 ns.
    state.counters["ns_per_text"] = benchmark::Counter(double(state.iterations() * kTexts) / 1e9,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Ours(benchmark::State& state)
{
    // The target objects are built once and reused for every text, as in Peer, so their
    // construction stays out of the timing.
    qorImpl::CAddressInfo address;
    qorImpl::CContactInfo contact;
    pz::StringW description;
    proxy::CAddress addressSink(address);
    proxy::CContact contactSink(contact);
    size_t phones = 0;
    for (auto _ : state) {
        // Starts again in each iteration, so the check after the loop sees one pass over the texts
        // and not a sum over the iterations.
        phones = 0;
        for (const pz::StringW& text : g_texts) {
            // The count below is taken per text, so the fields of the text before must be gone
            // first.
            contact.Clear();
            LocationTokenizer::Tokenize(text, description, addressSink, contactSink, 3, nullptr, false);
            phones += contact.GetFieldsCount() == 5;
        }
        benchmark::DoNotOptimize(phones);
    }
    PerText(state, phones);
}

// One compiled pattern per field, its groups the field's pieces.
class Pattern {
public:
    // A pattern that does not compile leaves both handles null, and the caller has to ask Valid()
    // before the first Match.
    explicit Pattern(const char* pattern)
    {
        const std::u16string p = U16(pattern);
        int error = 0;
        PCRE2_SIZE offset = 0;
        // Compiled without options, so ^ matches only at the start of the subject and not after a
        // \r; the patterns name \r themselves to find a line.
        m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(p.c_str()), p.size(), 0, &error, &offset, nullptr);
        if (m_code) {
            pcre2_jit_compile(m_code, PCRE2_JIT_COMPLETE); // the interpreter where there is no JIT
            // Sized from the pattern, so there is a pair of offsets for the whole match and for
            // each group.
            m_match = pcre2_match_data_create_from_pattern(m_code, nullptr);
        }
    }
    // Both free functions accept null, so a pattern that failed to compile can be destroyed too.
    ~Pattern()
    {
        pcre2_match_data_free(m_match);
        pcre2_code_free(m_code);
    }
    bool Valid() const { return m_code && m_match; }
    // Matches the text from start; false when it does not match.
    bool Match(const pz::StringW& text, size_t start = 0)
    {
        // The match data holds offsets, not text, so the subject is remembered for Group. The
        // string passed in must outlive the Group calls that follow.
        m_subject = &text;
        // A match returns the highest matched group plus one, and no match or an error is
        // negative. Zero would mean too few offset pairs, which cannot happen with match data made
        // from the pattern.
        return pcre2_match(m_code, reinterpret_cast<PCRE2_SPTR>(text.GetPtr()), text.GetLength(), start, 0, m_match,
                           nullptr) > 0;
    }
    // Valid only after a Match that returned true. Group i lies between offsets v[2i] and v[2i +
    // 1], counted in 16-bit units, and group 0 is the whole match. The patterns below have no
    // optional group, so after a match each group has offsets.
    pz::StringW Group(int i) const
    {
        const PCRE2_SIZE* v = pcre2_get_ovector_pointer(m_match);
        return pz::StringW(m_subject->GetPtr() + v[2 * i], uint32(v[2 * i + 1] - v[2 * i]));
    }
    // Offset just behind the whole match, where the search for the next entry goes on.
    size_t End() const { return pcre2_get_ovector_pointer(m_match)[1]; }

private:
    pcre2_code* m_code = nullptr;
    pcre2_match_data* m_match = nullptr;
    const pz::StringW* m_subject = nullptr;
};

void Peer(benchmark::State& state)
{
    // The six pieces exclude ';', ']' and \r, so a list with fewer or more pieces does not match,
    // and the part before '[' cannot run past the first line.
    Pattern list("^[^\\[\\r]*\\[([^;\\]\\r]*);([^;\\]\\r]*);([^;\\]\\r]*);([^;\\]\\r]*);([^;\\]\\r]*);([^;\\]\\r]*)\\]");
    Pattern street("\\r<([^>\\r]*)> ([^\\r]*)\\r");
    Pattern zip("\\r\\(([^)\\r]*)\\)\\r");
    // Stops at the comma, so of "+33 1 7,ext 2" the group holds "+33 1 7".
    Pattern tel("\\rTel:([^,\\r]*)");
    Pattern web("\\rWeb:([^\\r]*)");
    Pattern email("\\rEmail:([^\\r]*)");
    Pattern ext("\\rExt:([^\\r]*)");
    Pattern entry("([0-9]+):([^;\\r]*)");
    // Steps over the rest of the external line and takes the two lines after it. The last group
    // needs no closing \r, because the text ends there.
    Pattern free("\\rExt:[^\\r]*\\r([^\\r]*)\\r([^\\r]*)");
    // Goes through pointers, because a copied Pattern would free the same handles a second time.
    for (Pattern* p : {&list, &street, &zip, &tel, &web, &email, &ext, &entry, &free}) {
        if (!p->Valid()) {
            state.SkipWithError("a pattern did not compile");
            return;
        }
    }
    const pz::StringW phoneName(u"Phone"), urlName(u"URL"), emailName(u"Email"), extName(u"Ext:");
    qorImpl::CAddressInfo address;
    qorImpl::CContactInfo contact;
    pz::StringW description;
    size_t phones = 0;
    // In the order of the list pattern's groups: group i + 1 goes to listFields[i].
    const qor::EAddressField listFields[] = {qor::AF_Settlement, qor::AF_City,    qor::AF_County,
                                             qor::AF_State,      qor::AF_Country, qor::AF_CountryCode};
    for (auto _ : state) {
        phones = 0;
        for (const pz::StringW& text : g_texts) {
            address.Clear();
            contact.Clear();
            if (list.Match(text))
                for (int i = 0; i < 6; ++i)
                    address.SetFieldNameFromPWString(list.Group(i + 1), listFields[i]);
            if (street.Match(text)) {
                address.SetFieldNameFromPWString(street.Group(1), qor::AF_StreetNumber);
                address.SetFieldNameFromPWString(street.Group(2), qor::AF_StreetName);
            }
            if (zip.Match(text))
                address.SetFieldNameFromPWString(zip.Group(1), qor::AF_PostalCode);
            // The string returned by Group is a temporary that lives to the end of the full
            // expression, so its pointer holds for the duration of the AddField call.
            if (tel.Match(text))
                contact.AddField(qor::CIFT_Phone, tel.Group(1).GetPtr(), phoneName.GetPtr());
            if (web.Match(text))
                contact.AddField(qor::CIFT_Web, web.Group(1).GetPtr(), urlName.GetPtr());
            if (email.Match(text))
                contact.AddField(qor::CIFT_Email, email.Group(1).GetPtr(), emailName.GetPtr());
            if (ext.Match(text)) {
                // Kept in a named local, since entry remembers the address of its subject and
                // Group reads from it.
                const pz::StringW value = ext.Group(1);
                // For "3:a7;4:b7" the first match ends at 4. The next search starts there, passes
                // the ';' because the pattern is not anchored, and ends at 9, the length, which
                // stops the loop. An entry takes at least a digit and a colon, so the position
                // moves on with every match.
                for (size_t at = 0; at < value.GetLength() && entry.Match(value, at); at = entry.End()) {
                    const uint32 type = entry.Group(1).ToUInt();
                    if (type == 3 || type == 4)
                        contact.AddField(qor::EContactInfoFieldType(type), entry.Group(2).GetPtr(), extName.GetPtr());
                }
            }
            if (free.Match(text)) {
                // The assignment drops the description of the text before; the two lines are then
                // joined with a space.
                description = free.Group(1);
                description += u" ";
                description += free.Group(2).GetPtr();
            }
            phones += contact.GetFieldsCount() == 5;
        }
        benchmark::DoNotOptimize(phones);
    }
    PerText(state, phones);
}

void RegisterAll()
{
    // The texts must exist before the benchmarks run, as both loops read g_texts and neither fills
    // it.
    MakeTexts();
    benchmark::RegisterBenchmark("tokenize/pcre2/poi", Peer)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("tokenize/tokenizer/poi", Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// g_texts is a global, so without this its strings would be destroyed after main has returned,
// outside RunWithPlatform.
void TearDown() { g_texts.clear(); }

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "pcre2", "tokenizer", RegisterAll, true, TearDown);
}
