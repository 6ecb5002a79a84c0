#include <Platform/JSON/YajlParser.h>
#include <Platform/IO/StreamBase.h>

namespace pz {

bool YajlParser::IYajlListener::NumberVal(const char*, unsigned long) { return false; }

YajlParser::YajlParser(IYajlListener* listener) : m_pListener(listener) { PZ_ASSERT(listener != nullptr); }
YajlParser::~YajlParser() {}
bool YajlParser::Init(bool) { return false; }
bool YajlParser::Parse(const unsigned char*, unsigned long, bool, StringA*, bool) { return false; }
bool YajlParser::Parse(Stream&, StringA*, bool) { return false; }
unsigned long YajlParser::GetConsumedDataSize() const { return 0; }
void* YajlParser::yajl_malloc(void*, size_t) { return nullptr; }
void* YajlParser::yajl_realloc(void*, void*, size_t) { return nullptr; }
void YajlParser::yajl_free_mem(void*, void*) {}
void YajlParser::yajl_free(void*, void*) {}
void YajlParser::Release() {}
void YajlParser::BuildError(StringA*, const unsigned char*, unsigned long, unsigned long) {}

} // namespace pz
