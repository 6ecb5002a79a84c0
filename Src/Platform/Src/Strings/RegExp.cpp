#include <Platform/Alloc/MemMgr.h>
#include <Platform/Strings/DString.h>
#include <Platform/Strings/RegExp.h>
#include <Platform/Utils/Platform.h>
#include <cstring>
#include <new>
#include <string>

namespace pz {
namespace regexp_detail {

void* Allocate(size_t size)
{
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    return data && data->m_pMemMgr ? data->m_pMemMgr->Malloc(static_cast<unsigned long>(size)) : nullptr;
}

template <class T> void Destroy(T*& p)
{
    if (p) {
        p->~T();
        HeapFree(p);
        p = nullptr;
    }
}

// Exactly n bytes into s, zero bytes included; false when the string cannot hold them.
bool SetBytes(StringA& s, const char* p, size_t n)
{
    if (n > StringABase::kCapacityMask - 2 || !s.SetLength(static_cast<uint32>(n))) {
        s.Empty();
        return false;
    }
    if (n)
        std::memcpy(s.GetPtr(), p, n);
    return true;
}

StringPiece Piece(const StringA& s) { return StringPiece(s.GetString(), static_cast<int>(s.GetLength())); }

} // namespace regexp_detail
} // namespace pz

namespace pcrecpp {

bool _RE_MatchObject<signed char>::Parse(const char* str, int n, void* dest)
{
    if (n != 1)
        return false;
    if (dest)
        *static_cast<signed char*>(dest) = static_cast<signed char>(str[0]);
    return true;
}

bool _RE_MatchObject<pz::StringA>::Parse(const char* str, int n, void* dest)
{
    if (!dest)
        return true;
    // An unset optional group comes as a null text of length 0.
    return pz::regexp_detail::SetBytes(*static_cast<pz::StringA*>(dest), str, str && n > 0 ? n : 0);
}

} // namespace pcrecpp

namespace pz {

RegExp* RegExp::Produce() { return new RegExp(); }

void RegExp::Release(RegExp* re) { delete re; }

RegExp::~RegExp()
{
    ResetArgs();
    ResetCompiler();
}

RegExp& RegExp::SetPattern(const StringA& p)
{
    pattern = p;
    return *this;
}

RegExp& RegExp::SetPattern(const char* p)
{
    pattern = p;
    return *this;
}

RegExp& RegExp::SetRePattern(const StringA& p)
{
    rePattern = p;
    return *this;
}

RegExp& RegExp::SetRePattern(const char* p)
{
    rePattern = p;
    return *this;
}

RegExp& RegExp::SetMatchLimit(int limit)
{
    options.set_match_limit(limit);
    return *this;
}

RegExp& RegExp::SetMatchLimitRecursion(int limit)
{
    options.set_match_limit_recursion(limit);
    return *this;
}

RegExp& RegExp::SetBits(int bits, bool on)
{
    int all = options.all_options();
    options.set_all_options(on ? (all | bits) : (all & ~bits));
    return *this;
}

RegExp& RegExp::SetNewLine(int bits)
{
    options.set_all_options((options.all_options() & ~0x700000) | bits);
    return *this;
}

RegExp& RegExp::SetAllOptions(int bits)
{
    options.set_all_options(bits);
    return *this;
}

RegExp& RegExp::ResetOptions()
{
    options = RegExpOptions();
    return *this;
}

bool RegExp::Compile()
{
    ResetCompiler();
    void* mem = regexp_detail::Allocate(sizeof(RegExpBase));
    if (!mem)
        return false;
    try {
        compiled = ::new (mem) RegExpBase(std::string(pattern.GetString(), pattern.GetLength()), options);
    } catch (...) { // the wrapper's strings ran out of memory
        HeapFree(mem);
        return false;
    }
    return compiled->error().empty();
}

RegExp& RegExp::ResetCompiler()
{
    regexp_detail::Destroy(compiled);
    emptyAt = nullptr;
    return *this;
}

const RegExpBase* RegExp::Usable() const { return compiled && compiled->error().empty() ? compiled : nullptr; }

RegExp& RegExp::SetParseString(const char* s) { return SetParseString(s, s ? static_cast<int>(std::strlen(s)) : 0); }

RegExp& RegExp::SetParseString(const StringA& s) { return SetParseString(s.GetString(), static_cast<int>(s.GetLength())); }

RegExp& RegExp::SetParseString(const char* s, int len)
{
    // The caller's text may lie in our own copy (an earlier input): copy it aside first.
    StringA copy;
    const bool ok = s && len > 0 && regexp_detail::SetBytes(copy, s, static_cast<size_t>(len));
    text = static_cast<StringA&&>(copy);
    input = StringPiece(text.GetString(), ok ? len : 0);
    emptyAt = nullptr;
    return *this;
}

StringA RegExp::AsString() const
{
    StringA out;
    regexp_detail::SetBytes(out, input.data(), static_cast<size_t>(input.size()));
    return out;
}

void RegExp::CopyToString(StringA* out) const
{
    if (out)
        regexp_detail::SetBytes(*out, input.data(), static_cast<size_t>(input.size()));
}

RegExp& RegExp::Add(const Arg& arg)
{
    if (argCount >= kMaxArgs)
        return *this;
    void* mem = regexp_detail::Allocate(sizeof(Arg));
    if (!mem)
        return *this;
    args[argCount++] = ::new (mem) Arg(arg);
    emptyAt = nullptr;
    return *this;
}

RegExp& RegExp::AddArg(void* dst) { return Add(Arg(dst)); }
RegExp& RegExp::AddArg(char* dst) { return Add(Arg(dst)); }
RegExp& RegExp::AddArg(signed char* dst) { return Add(Arg(dst)); }
RegExp& RegExp::AddArg(unsigned char* dst) { return Add(Arg(dst)); }
RegExp& RegExp::AddArg(short* dst) { return Add(Arg(dst)); }
RegExp& RegExp::AddArg(unsigned short* dst) { return Add(Arg(dst)); }
RegExp& RegExp::AddArg(int* dst) { return Add(Arg(dst)); }
RegExp& RegExp::AddArg(unsigned int* dst) { return Add(Arg(dst)); }
RegExp& RegExp::AddArg(long* dst) { return Add(Arg(dst)); }
RegExp& RegExp::AddArg(unsigned long* dst) { return Add(Arg(dst)); }
RegExp& RegExp::AddArg(float* dst) { return Add(Arg(dst)); }
RegExp& RegExp::AddArg(double* dst) { return Add(Arg(dst)); }
RegExp& RegExp::AddArg(StringA* dst) { return Add(Arg(dst)); }

RegExp& RegExp::ResetArgs()
{
    for (int i = 0; i < argCount; ++i)
        regexp_detail::Destroy(args[i]);
    argCount = 0;
    emptyAt = nullptr;
    return *this;
}

RegExp& RegExp::SetReplaceString(StringA& target)
{
    replaceTarget = &target;
    return *this;
}

bool RegExp::Match(RegExpBase::Anchor anchor, const StringPiece& from, int* consumed)
{
    const RegExpBase* re = Usable();
    if (!re)
        return false;
    try {
        return re->DoMatch(from, anchor, consumed, args, argCount);
    } catch (...) { // a converter's allocation
        return false;
    }
}

bool RegExp::FullMatch()
{
    int consumed = 0;
    return Match(RegExpBase::ANCHOR_BOTH, input, &consumed);
}

bool RegExp::PartialMatch()
{
    int consumed = 0;
    return Match(RegExpBase::UNANCHORED, input, &consumed);
}

bool RegExp::Consume()
{
    // The same anchored match again would consume nothing again.
    if (emptyAt && emptyAt == input.data())
        return false;
    int consumed = 0;
    if (!Match(RegExpBase::ANCHOR_START, input, &consumed))
        return false;
    if (consumed == 0)
        emptyAt = input.data();
    input.remove_prefix(consumed);
    return true;
}

bool RegExp::FindAndConsume()
{
    StringPiece from = input;
    if (emptyAt && emptyAt == from.data()) {
        // An empty match was reported here: search on from the next character (whole UTF-8
        // sequences in UTF-8 mode, where a match may not start inside one).
        if (from.empty())
            return false;
        int step = 1;
        if (Utf8())
            while (step < from.size() && (static_cast<unsigned char>(from.data()[step]) & 0xC0) == 0x80)
                ++step;
        from.remove_prefix(step);
    }
    int consumed = 0;
    if (!Match(RegExpBase::UNANCHORED, from, &consumed))
        return false;
    from.remove_prefix(consumed);
    emptyAt = consumed == 0 ? from.data() : nullptr;
    input = from;
    return true;
}

bool RegExp::Extract()
{
    const RegExpBase* re = Usable();
    if (!re || !replaceTarget)
        return false;
    try {
        std::string out;
        if (!re->Extract(regexp_detail::Piece(rePattern), input, &out))
            return false;
        return regexp_detail::SetBytes(*replaceTarget, out.data(), out.size());
    } catch (...) {
        return false;
    }
}

bool RegExp::Replace()
{
    const RegExpBase* re = Usable();
    if (!re || !replaceTarget)
        return false;
    try {
        std::string s(input.data(), static_cast<size_t>(input.size()));
        if (!re->Replace(regexp_detail::Piece(rePattern), &s))
            return false;
        return regexp_detail::SetBytes(*replaceTarget, s.data(), s.size());
    } catch (...) {
        return false;
    }
}

bool RegExp::GlobalReplace()
{
    const RegExpBase* re = Usable();
    if (!re || !replaceTarget)
        return false;
    try {
        std::string s(input.data(), static_cast<size_t>(input.size()));
        int n = re->GlobalReplace(regexp_detail::Piece(rePattern), &s);
        return regexp_detail::SetBytes(*replaceTarget, s.data(), s.size()) && n > 0;
    } catch (...) {
        return false;
    }
}

RegExp& RegExp::Reset()
{
    ResetCompiler();
    ResetOptions();
    pattern.Empty();
    ResetArgs();
    rePattern.Empty();
    return *this;
}

} // namespace pz
