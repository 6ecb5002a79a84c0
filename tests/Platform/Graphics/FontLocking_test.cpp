// The text renderer's shared bidi parser pool under several threads: renderers made, loaded and
// destroyed at once while others take parsers from the pool. The pool's weak reference has a lock
// of its own; meant to run under ThreadSanitizer too.
#include "Platform/Graphics/FontTest.h"

#include <Platform/Strings/BidiParser.h>

#include <atomic>
#include <thread>

namespace qortest {
namespace FontLocking_test {

using FontLocking = GraphicsTest;

TEST_F(FontLocking, RenderersComeAndGoWhileParsersAreLent)
{
    ScopedFolder folder("locking");
    folder.Write("Fonts2.chf", ChffBytes({{{0x20, 0x7F}}, {}, {}, {}, {}, {}, {}}));
    const std::u16string cache = U16(folder.File("Fonts2.chf")), font = U16(folder.File("Font.sys"));
    std::atomic<int> loaded{0}, converted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 40; ++i) {
                pz::FontRenderer r;
                pz::BinFile file;
                if (file.Open(cache.c_str(), pz::BinFile::eRead) && r.LoadFont(file, font.c_str(), 1, 1.0f))
                    ++loaded;
                // From the renderer's own reference and from the shared one, which another thread
                // may be clearing or setting right now.
                auto use = [&converted](pz::FontRenderer::TBidiParserPtr p) {
                    pz::StringW visual;
                    if (p && p->Logical2Visual(pz::StringW(u"abc"), visual) == 3)
                        ++converted;
                };
                use(r.GetBidiParser());
                use(pz::FontRenderer::GetBidiParserSingleton());
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(loaded.load(), 160);
    // The renderer's own reference always holds a pool; the shared one may be gone between renderers.
    EXPECT_GE(converted.load(), 160);
    EXPECT_FALSE(pz::FontRenderer::GetBidiParserSingleton());
}

} // namespace FontLocking_test
} // namespace qortest
