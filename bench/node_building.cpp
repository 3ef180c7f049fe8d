// Building large node trees and wrapping long rich text.
// - Adding n children to a parent that cascades colour and opacity, against the same children
//   added to a parent that does not (the cascade should add a constant per child, not a walk of
//   the siblings).
// - Wrapping n bytes of words in a 300-point rich text, against one label wrapping the same text
//   at the same width (rich text makes a label per row, so it costs more, but both should grow
//   with the text alone). The heap the formatting leaves alive is reported as heap_MB.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "HeadlessBench.h"

#include <string>

#include "2d/Label.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "ui/UIRichText.h"

using namespace cocos2d;

namespace {

const char kFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

void addChildren(benchmark::State& state, bool cascade) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        AutoreleasePool pool;
        Node* parent = Node::create();
        parent->setCascadeColorEnabled(cascade);
        parent->setCascadeOpacityEnabled(cascade);
        parent->setColor(Color3B(200, 100, 50));
        for (int i = 0; i < n; ++i) parent->addChild(Node::create());
        benchmark::DoNotOptimize(parent);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_AddChildrenCascading(benchmark::State& state) { addChildren(state, true); }
void BM_AddChildrenPlain(benchmark::State& state) { addChildren(state, false); }

std::string words(size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += "lorem ipsum dolor sit amet ";
    text.resize(bytes);
    return text;
}

size_t heapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

template <class Format>
void wrap(benchmark::State& state, Format format) {
    Director::getInstance();
    const std::string text = words(static_cast<size_t>(state.range(0)));
    Label::createWithTTF(text.substr(0, 100), kFont, 20);  // the glyphs, once
    size_t held = 0;
    for (auto _ : state) {
        AutoreleasePool pool;
        const size_t before = heapBytes();
        format(text);
        held = heapBytes() - before;
    }
    state.counters["heap_MB"] = static_cast<double>(held) / (1 << 20);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_RichTextWrap(benchmark::State& state) {
    wrap(state, [](const std::string& text) {
        ui::RichText* r = ui::RichText::create();
        r->ignoreContentAdaptWithSize(false);
        r->setContentSize(Size(300, 0));
        r->pushBackElement(ui::RichElementText::create(0, Color3B::WHITE, 255, text, kFont, 20));
        r->formatText();
        benchmark::DoNotOptimize(r->getContentSize());
    });
}

void BM_LabelWrap(benchmark::State& state) {
    wrap(state, [](const std::string& text) {
        Label* label = Label::createWithTTF(text, kFont, 20);
        label->setMaxLineWidth(300);
        benchmark::DoNotOptimize(label->getContentSize());
    });
}

}  // namespace

BENCHMARK(BM_AddChildrenCascading)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddChildrenPlain)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RichTextWrap)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelWrap)->Arg(4096)->Arg(16384)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (!startHeadlessBench(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
