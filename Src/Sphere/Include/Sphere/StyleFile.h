#pragma once
// The map style file: a 64-byte content header, then one style struct of the struct codec (03,
// the root container's fields, 04), then a content information block that the loader never reads.
//
//   0    3     7       11     15  17  19          27       31  33  35     64          64+n
//   |Q47 |type |number |flags |47 |1  |file size  |info len|   |   |zeros |03 ... 04  |info ... "INFO"
//
// The style identifier is (content type << 32) | content number. The struct's meaning is the style
// schema: the 177 registrations that FillSchema puts into a registry.
#include <Platform/STL/shared_ptr.h>
#include <Sphere/StyleDecoder.h>

namespace pz {
class BuffBinFile;
class Stream;
} // namespace pz

class CStyleFile {
public:
    static constexpr long kStructOffset = 64;
    // Style files are read through a window of this size, never whole.
    static constexpr unsigned long kFileWindow = 102400;

    // Adds the style schema's registrations to schema, type by type in the table's order.
    static void FillSchema(CStylesDecoders& schema);
    // The identifier from the content header; false (styleId untouched) when the header cannot be
    // read or its signature is not "Q47".
    static bool ReadStyleId(pz::Stream& stream, unsigned long& styleId);
    // Puts the stream at the style struct; a stream shorter than the header is put at its end, so
    // that decoding it fails.
    static void SeekToStruct(pz::Stream& stream);
    // Opens the style file for buffered reading; a path that is not final is resolved by the
    // platform's file lookup first. False when it cannot be opened.
    static bool OpenFile(const char16_t* path, bool pathIsFinal, pz::BuffBinFile& file);
    // Replaces holder by a new, empty container and decodes the struct at the stream's position
    // into it under a fresh registry: pz::eDone when the whole struct was decoded (the root is
    // then holder's child 0). Any other result is logged under operation, and holder holds no
    // root; a null stream decodes nothing.
    static int Decode(pz::Stream* stream, pz::shared_ptr<CStyleContainer>& holder, const char* operation);
    // The same under the registrations fill puts into the fresh registry (another format of
    // style containers, such as the scene description).
    static int Decode(pz::Stream* stream, pz::shared_ptr<CStyleContainer>& holder, const char* operation,
                      void (*fill)(CStylesDecoders& schema));
};
