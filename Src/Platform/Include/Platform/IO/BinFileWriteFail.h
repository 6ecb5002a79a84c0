#pragma once
// pz_test::BinFile_WriteFail: a file stream that behaves like a disk running out of space: about
// one write in N stores only a random part of its bytes. For tests and soak runs of code that
// must survive short writes; a ratio of 0 never cuts a write.
#include <Platform/IO/BinFile.h>
#include <Platform/Types.h>

namespace pz_test {

class BinFile_WriteFail : public pz::BinFile {
public:
    explicit BinFile_WriteFail(uint32 ratio) : m_ratio(ratio) {}

    using pz::BinFile::Write;
    // Draws r in 1 .. N * N; when N divides r only 1 .. n bytes (drawn as well) are written.
    unsigned long Write(const void* src, unsigned long n) override;

    uint32 GetRatio() const { return m_ratio; }

private:
    uint32 m_ratio;
};

} // namespace pz_test
