/*
 * Decodes a style stream into a tree of style containers, guided by a fixed table that lists the
 * fields of the container types in order. The shorter Decode passes FillSchema to the longer one,
 * which copies the table into a schema, builds a decoder for the root container on it and runs it
 * over the stream. Decode reads from where the stream stands, so the caller opens the file and
 * moves to the struct first. No state is kept between calls.
 */
#include <Sphere/StyleFile.h>
#include <Platform/IO/BuffBinFile.h>
#include <Platform/IO/ContentHeader.h>
#include <Platform/IO/Log.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Utils/System.h>

#include <initializer_list>
#include <memory>

namespace {

using Kind = IStyleContainer::eStyleComponentDataType;
constexpr Kind U32 = IStyleContainer::eDataUInt32, STR = IStyleContainer::eDataString,
               DBL = IStyleContainer::eDataDouble, BOOL = IStyleContainer::eDataBool,
               NEST = IStyleContainer::eDataContainers, STRS = IStyleContainer::eDataStringArray,
               BIN = IStyleContainer::eDataBinary;

// The number alone does not fix a field: 77 is a nested container in type 1 but an unsigned
// integer in type 5, and type 77 has component 2 twice, as a string and as a nested container.
// Component and kind therefore travel as a pair.
struct TRegistration {
    int component;
    Kind kind;
};
struct TSchemaRow {
    std::initializer_list<int> types;
    std::initializer_list<TRegistration> fields;
};

// The style schema, row by row; each type of a row gets the row's list. Field k of a type's
// struct is the k-th entry.
const TSchemaRow kSchema[] = {
    {{0}, {{1, NEST}, {3, NEST}, {5, NEST}, {98, NEST}}},
    {{1}, {{77, NEST}}},
    {{2}, {{34, STR}, {40, STR}, {35, STR}, {36, STR}, {37, STR}, {38, BOOL}}},
    {{3}, {{4, NEST}}},
    {{4}, {{2, STR}}},
    {{5}, {{7, NEST}, {77, U32}}},
    {{7}, {{1, U32}, {2, STR}, {8, NEST}, {75, NEST}}},
    {{8}, {{9, NEST}}},
    {{9},
     {{1, U32}, {2, STR}, {39, STR}, {54, U32}, {40, STR}, {19, NEST}, {20, NEST}, {52, U32}, {53, U32}, {62, U32},
      {73, NEST}, {67, U32}, {93, NEST}, {97, NEST}, {75, U32}, {78, STR}, {79, STR}, {80, STR}, {81, STR}}},
    {{20},
     {{21, NEST}, {24, NEST}, {27, NEST}, {28, NEST}, {29, NEST}, {30, NEST}, {31, NEST}, {32, NEST},
      {36, NEST}, {35, NEST}, {40, NEST}, {39, NEST}, {41, NEST}, {44, NEST}, {45, NEST}, {46, NEST},
      {47, NEST}, {48, NEST}, {49, NEST}, {52, NEST}, {55, NEST}, {56, NEST}, {57, NEST}, {58, NEST},
      {59, NEST}, {60, NEST}, {61, NEST}, {62, NEST}, {63, NEST}, {64, NEST}, {65, NEST}, {66, NEST},
      {67, NEST}, {72, NEST}, {100, U32}, {101, NEST}, {102, NEST}}},
    {{21, 27, 31, 32, 35, 39, 92, 102}, {{22, NEST}}},
    {{24, 28}, {{25, NEST}}},
    {{29, 30}, {{33, NEST}}},
    {{36, 40, 44, 45, 46, 47, 59}, {{37, NEST}}},
    {{41}, {{42, NEST}}},
    {{48, 49}, {{50, NEST}}},
    {{52, 55, 56, 57, 58}, {{53, NEST}}},
    {{60, 61, 72, 101}, {{68, NEST}}},
    {{62, 63, 64, 65, 66, 67}, {{70, NEST}}},
    // The stops containers: their stops and the easing type.
    {{22}, {{23, NEST}, {57, U32}}},
    {{25}, {{26, NEST}, {57, U32}}},
    {{33}, {{34, NEST}, {57, U32}}},
    {{37}, {{38, NEST}, {57, U32}}},
    {{42}, {{43, NEST}, {57, U32}}},
    {{50}, {{51, NEST}, {57, U32}}},
    {{53}, {{54, NEST}, {57, U32}}},
    {{68}, {{69, NEST}, {57, U32}}},
    {{70}, {{71, NEST}, {57, U32}}},
    // The stops: zoom level and value.
    {{23}, {{1, U32}, {10, U32}}},
    {{26}, {{1, U32}, {11, DBL}}},
    {{34}, {{1, U32}, {8, DBL}}},
    {{38}, {{1, U32}, {55, DBL}}},
    {{43}, {{1, U32}, {56, U32}}},
    {{51}, {{1, U32}, {58, DBL}}},
    {{54}, {{1, U32}, {59, DBL}}},
    {{69}, {{1, U32}, {60, U32}}},
    {{71}, {{1, U32}, {61, BOOL}}},
    {{73}, {{74, NEST}, {63, STR}}},
    {{74}, {{1, U32}, {63, STR}, {64, STR}, {65, STRS}}},
    {{75}, {{76, NEST}}},
    {{76}, {{1, U32}, {2, STR}, {61, BOOL}, {60, U32}}},
    {{77}, {{1, U32}, {2, STR}, {2, NEST}}},
    {{93}, {{68, U32}, {69, STR}, {94, NEST}, {96, STR}}},
    {{94}, {{95, NEST}}},
    {{95}, {{1, U32}, {70, U32}, {71, STR}, {72, STR}}},
    {{97}, {{73, U32}, {74, U32}}},
    {{98}, {{99, NEST}}},
    {{99}, {{1, U32}, {59, BIN}}},
};

} // namespace

void CStyleFile::FillSchema(CStylesDecoders& schema)
{
    for (const TSchemaRow& row : kSchema)
        for (int type : row.types) {
            // Entries are appended, so a field's position is its table order: type 22 gets 23
            // first and 57 second. Filling the same schema twice would double the lists, and a
            // type put in two rows would get the fields of both.
            auto& list = schema[static_cast<IStyleContainer::eContainerTypeEnum>(type)];
            for (const TRegistration& r : row.fields)
                list.push_back(pz::pair<int, Kind>(r.component, r.kind));
        }
}

bool CStyleFile::ReadStyleId(pz::Stream& stream, unsigned long& styleId)
{
    pz::Products::TContentHeader header;
    if (!pz::Products::LoadContentHeader(stream, header))
        return false;
    // Content type goes in the upper 32 bits, item id in the lower: type 2 with item 5 gives
    // 0x200000005. The cast precedes the shift so that the upper half has room, which takes a
    // 64-bit unsigned long. When the header fails to load, styleId keeps its old value.
    styleId = (static_cast<unsigned long>(header.contentType) << 32) | header.itemId;
    return true;
}

void CStyleFile::SeekToStruct(pz::Stream& stream)
{
    // At the end, a following decode finds no bytes instead of taking whatever the stream stood at
    // for the struct. The caller is not told of the failed seek.
    if (!stream.Seek(kStructOffset, pz::Stream::eSeekStart))
        stream.SeekEnd();
}

bool CStyleFile::OpenFile(const char16_t* path, bool pathIsFinal, pz::BuffBinFile& file)
{
    // Declared outside the if because path may point into its buffer until Open has run.
    pz::StringW resolved;
    if (!pathIsFinal) {
        if (!pz::System::GetAppropriateFilePath(path, resolved))
            return false;
        path = resolved.GetString();
    }
    return path && file.Open(path, pz::BinFile::eRead, kFileWindow);
}

int CStyleFile::Decode(pz::Stream* stream, pz::shared_ptr<CStyleContainer>& holder, const char* operation)
{
    return Decode(stream, holder, operation, &FillSchema);
}

int CStyleFile::Decode(pz::Stream* stream, pz::shared_ptr<CStyleContainer>& holder, const char* operation,
                       void (*fill)(CStylesDecoders& schema))
{
    // The previous tree goes when its last reference does.
    holder = pz::make_shared<CStyleContainer>();
    // Remains the result when the stream is null or there is no decoder; a null stream is not
    // logged. The old tree has already left holder by then, so after any result but eDone the new
    // one may be empty or partly filled.
    int result = pz::eNeedMore;
    if (stream && holder) {
        // Declared before the decoder, which gets it as a raw pointer: locals are destroyed in
        // reverse order, so the schema outlives its user.
        std::unique_ptr<CStylesDecoders> schema(new CStylesDecoders());
        if (schema) {
            fill(*schema);
            std::unique_ptr<pz::StructDecoder> decoder(
                CStyleContainer::NewStructDecoder(IStyleContainer::eContainerRoot, schema.get(), holder));
            if (decoder)
                result = decoder->decode(*stream);
        }
    }
    if (stream && result != pz::eDone)
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Sphere")
            .LogA("<%s><%s> Error decoding stream", "Sphere", operation);
    return result;
}
