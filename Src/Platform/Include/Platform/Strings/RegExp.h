#pragma once
// pz::RegExp: the library's regular-expression object, one heap object holding a pattern with its
// options and limits, the compiled expression, a private copy of the text being parsed, up to 16
// capture destinations and a rewrite pattern with a target for replacements. Matching, rewriting
// and argument conversion are PCRE's C++ wrapper's; patterns are PCRE syntax on 8-bit or UTF-8.
//
//   Produce -> options -> SetPattern -> Compile -> SetParseString -> AddArg... -> matches -> Release
//
// Until a Compile succeeds, and after ResetCompiler or Reset, every match and replacement fails.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Strings/DString.h>
#include <pcrecpp.h>

// Converters the wrapper lacks, for capture destinations of these types: a signed char takes a
// group of exactly one character (as char does); a heap string takes the group's bytes.
namespace pcrecpp {
template <> class _RE_MatchObject<signed char> {
public:
    static bool Parse(const char* str, int n, void* dest);
};
template <> class _RE_MatchObject<pz::StringA> {
public:
    static bool Parse(const char* str, int n, void* dest);
};
} // namespace pcrecpp

namespace pz {

// The wrapper's classes under the foundation's names.
using RegExpBase = pcrecpp::RE;
using RegExpOptions = pcrecpp::RE_Options;
using Arg = pcrecpp::Arg;
using StringPiece = pcrecpp::StringPiece;

// The state behind RegExp.
struct RegExpData {
    static constexpr int kMaxArgs = 16;

    StringPiece input;       // the part of text not yet consumed
    StringA text;            // own copy of the parse string
    RegExpOptions options;   // limits and option bits for the next Compile
    StringA pattern;
    StringA rePattern;       // "\0" the whole match, "\1" to "\9" groups
    StringA* replaceTarget = nullptr; // not owned
    Arg* args[kMaxArgs] = {};         // owned
    int argCount = 0;
    // The expression of the last Compile (it keeps PCRE's error text when that failed); owned.
    RegExpBase* compiled = nullptr;
    // Where the last match that consumed nothing ended, so that a loop of matches cannot stall.
    const char* emptyAt = nullptr;
};

class RegExp : public pzAlloc, private RegExpData {
public:
    // A new object on the platform heap; null when the heap refuses.
    static RegExp* Produce();
    // Frees arguments, strings, the expression and the object; null is ignored.
    static void Release(RegExp* re);

    // ---- Pattern; changing it does not recompile ----
    const StringA& Pattern() const { return pattern; }
    RegExp& SetPattern(const StringA& p);
    RegExp& SetPattern(const char* p);
    const StringA& RePattern() const { return rePattern; }
    RegExp& SetRePattern(const StringA& p);
    RegExp& SetRePattern(const char* p);

    // ---- Options and limits: they take effect at the next Compile; 0 limits are PCRE's ----
    int MatchLimit() const { return options.match_limit(); }
    RegExp& SetMatchLimit(int limit);
    int MatchLimitRecursion() const { return options.match_limit_recursion(); }
    RegExp& SetMatchLimitRecursion(int limit);
    bool Caseless() const { return Has(0x1); }
    RegExp& SetCaseless(bool on) { return SetBits(0x1, on); }
    bool Multiline() const { return Has(0x2); }
    RegExp& SetMultiline(bool on) { return SetBits(0x2, on); }
    bool DotAll() const { return Has(0x4); }
    RegExp& SetDotAll(bool on) { return SetBits(0x4, on); }
    bool Extended() const { return Has(0x8); }
    RegExp& SetExtended(bool on) { return SetBits(0x8, on); }
    bool DollarEndOnly() const { return Has(0x20); }
    RegExp& SetDollarEndOnly(bool on) { return SetBits(0x20, on); }
    bool Extra() const { return Has(0x40); }
    RegExp& SetExtra(bool on) { return SetBits(0x40, on); }
    bool Ungreedy() const { return Has(0x200); }
    RegExp& SetUngreedy(bool on) { return SetBits(0x200, on); }
    bool Utf8() const { return Has(0x800); }
    RegExp& SetUtf8(bool on) { return SetBits(0x800, on); }
    bool NoAutoCapture() const { return Has(0x1000); }
    RegExp& SetNoAutoCapture(bool on) { return SetBits(0x1000, on); }
    // The newline convention, a field of three bits (0x700000); each setter clears it first. The
    // getters test bits: NewLineCR is also true for CRLF and ANYCRLF, NewLineAny for ANYCRLF.
    bool NewLineCR() const { return Has(0x100000); }
    bool NewLineLF() const { return Has(0x200000); }
    bool NewLineCRLF() const { return Has(0x300000); }
    bool NewLineAny() const { return Has(0x400000); }
    bool NewLineAnyCRLF() const { return Has(0x500000); }
    RegExp& SetNewLineCR() { return SetNewLine(0x100000); }
    RegExp& SetNewLineLF() { return SetNewLine(0x200000); }
    RegExp& SetNewLineCRLF() { return SetNewLine(0x300000); }
    RegExp& SetNewLineAny() { return SetNewLine(0x400000); }
    RegExp& SetNewLineAnyCRLF() { return SetNewLine(0x500000); }
    int AllOptions() const { return options.all_options(); }
    RegExp& SetAllOptions(int bits);
    // Limits and options back to 0.
    RegExp& ResetOptions();

    // Compiles pattern with the options; false when PCRE rejects it (or memory ran out).
    bool Compile();
    // Frees the compiled expression; matches fail until the next Compile.
    RegExp& ResetCompiler();

    // ---- Parse text: copied, so the caller's text may change or go afterwards ----
    RegExp& SetParseString(const char* s);
    RegExp& SetParseString(const StringA& s);
    // len bytes of s (zero bytes included); a negative len gives the empty text.
    RegExp& SetParseString(const char* s, int len);
    RegExp& ResetParseString() { return *this; }
    // The unconsumed input.
    StringA AsString() const;
    void CopyToString(StringA* out) const;

    // ---- Capture destinations: the n-th receives group n; beyond the 16th none is kept ----
    // A null void* destination accepts and skips its group.
    RegExp& AddArg(void* dst);
    RegExp& AddArg(char* dst);
    RegExp& AddArg(signed char* dst);
    RegExp& AddArg(unsigned char* dst);
    RegExp& AddArg(short* dst);
    RegExp& AddArg(unsigned short* dst);
    RegExp& AddArg(int* dst);
    RegExp& AddArg(unsigned int* dst);
    RegExp& AddArg(long* dst);
    RegExp& AddArg(unsigned long* dst);
    RegExp& AddArg(float* dst);
    RegExp& AddArg(double* dst);
    RegExp& AddArg(StringA* dst);
    RegExp& ResetArgs();
    int ArgCount() const { return argCount; }
    // The target of Extract, Replace and GlobalReplace; the caller keeps it alive.
    RegExp& SetReplaceString(StringA& target);

    // ---- Matching: on success each argument receives its group; a group that does not convert
    // makes the match fail. A failed match leaves the input unchanged ----
    bool FullMatch();
    bool PartialMatch();
    // Anchored at the start of the input, which moves past the match.
    bool Consume();
    // The next match anywhere; the input moves past it. After a match that consumed nothing, the
    // next call starts one character further, so a loop always ends.
    bool FindAndConsume();
    // The target becomes rePattern filled from the match; the input is not changed.
    bool Extract();
    // The target becomes the input with the first match rewritten.
    bool Replace();
    // The target becomes the input with every match rewritten; true when there was one.
    bool GlobalReplace();

    // Frees the expression and the arguments, empties pattern and rewrite pattern, options and
    // limits 0. The parse text and the replace target stay.
    RegExp& Reset();

private:
    RegExp() = default;
    ~RegExp();
    RegExp(const RegExp&) = delete;
    RegExp& operator=(const RegExp&) = delete;

    bool Has(int bits) const { return (options.all_options() & bits) == bits; }
    RegExp& SetBits(int bits, bool on);
    RegExp& SetNewLine(int bits);
    RegExp& Add(const Arg& arg);
    const RegExpBase* Usable() const;
    bool Match(RegExpBase::Anchor anchor, const StringPiece& from, int* consumed);
};

} // namespace pz
