// A 2,000-character paragraph: laid out and drawn by a label whose atlas is warm, against
// FreeType loading and rendering the same characters itself (what drawing the text costs with no
// atlas). Both use DejaVu Sans at 20 px; the ratio of their times is printed at the end.
#include <benchmark/benchmark.h>

#include "HeadlessBench.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "2d/Label.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/Log.h"
#include "renderer/Renderer.h"

using namespace cocos2d;

namespace {

const char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kSize = 20;

std::string paragraph() {
    static const std::string words =
        "The quick brown fox jumps over the lazy dog while the caf\xC3\xA9 owner counts 1234 coins, "
        "and na\xC3\xAFve travellers wander between river banks and old stone bridges. ";
    std::string text;
    int letters = 0;
    for (size_t i = 0; letters < 2000; i = (i + 1) % words.size()) {
        const unsigned char c = static_cast<unsigned char>(words[i]);
        text.push_back(words[i]);
        if ((c & 0xC0) != 0x80) ++letters;  // count code points, not bytes
    }
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0xC0) text.pop_back();
    return text;
}

std::u32string codePoints(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(c);
            ++i;
        } else {
            out.push_back(static_cast<char32_t>(((c & 0x1F) << 6) | (s[i + 1] & 0x3F)));
            i += 2;
        }
    }
    return out;
}

void BM_LabelWarmLayoutAndDraw(benchmark::State& state) {
    Label* label = Label::createWithTTF(paragraph(), kFont, kSize);
    if (label == nullptr) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    label->retain();
    Renderer renderer;
    label->setMaxLineWidth(600);
    label->draw(&renderer, Mat4::IDENTITY, 0);  // warms the atlas
    renderer.clean();
    bool wide = false;
    for (auto _ : state) {
        // A new wrapping width forces a whole new layout every time.
        label->setMaxLineWidth(wide ? 601.0f : 600.0f);
        wide = !wide;
        label->draw(&renderer, Mat4::IDENTITY, 0);
        benchmark::DoNotOptimize(renderer.getQueuedCommandCount());
        renderer.clean();
    }
    state.counters["letters"] = static_cast<double>(label->getStringLength());
    label->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_LabelWarmLayoutAndDraw)->Unit(benchmark::kMicrosecond);

void BM_FreeTypeLoadAndRenderReference(benchmark::State& state) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kFont, 0, &face) != 0) {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(kSize * 64), 72, 72);
    const std::u32string text = codePoints(paragraph());
    for (auto _ : state) {
        long ink = 0;
        for (char32_t c : text) {
            if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT) == 0) ink += face->glyph->bitmap.rows;
        }
        benchmark::DoNotOptimize(ink);
    }
    state.counters["letters"] = static_cast<double>(text.size());
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeLoadAndRenderReference)->Unit(benchmark::kMicrosecond);

// Prints as usual and keeps each benchmark's CPU time per iteration for the ratio (CPU time, since
// the machine may be shared and wall time then counts other work).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Iteration && r.iterations > 0) times[r.benchmark_name()] = r.GetAdjustedCPUTime();
        }
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    if (!startHeadlessBench(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto label = reporter.times.find("BM_LabelWarmLayoutAndDraw");
    const auto reference = reporter.times.find("BM_FreeTypeLoadAndRenderReference");
    if (label != reporter.times.end() && reference != reporter.times.end() && label->second > 0) {
        std::printf("warm label layout+draw is %.1fx faster than FreeType load+render of the same characters\n",
                    reference->second / label->second);
    }
    return 0;
}
