// Scrolling a list at constant speed, one frame = move the inner container 7 points and visit the
// list into a renderer. The virtual list with 100,000 rows against the same list with 100 rows
// (its cost should follow the rows in view, not the list), and against a stock-style list view
// holding 10,000 rows as widgets. Every row is the same widget: a 30-point layout with a solid
// background.
#include <benchmark/benchmark.h>

#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "renderer/Renderer.h"
#include "ui/UIListView.h"

using namespace cocos2d;
using namespace cocos2d::ui;

namespace {

constexpr float kStep = 7.0f;

Widget* rowModel() {
    Layout* row = Layout::create();
    row->setContentSize(Size(300, 30));
    row->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    row->setBackGroundColor(Color3B(80, 90, 120));
    return row;
}

ListView* makeList() {
    Director::getInstance();
    ListView* list = ListView::create();
    list->setContentSize(Size(300, 600));
    list->retain();
    return list;
}

ListView* virtualList(int rows) {
    ListView* list = makeList();
    // What a real fill does at the least: touch the item it is given.
    list->addExModelInfo(rowModel(), [](Ref* item, int index) { static_cast<Widget*>(item)->setTag(index); });
    for (int i = 0; i < rows; ++i) list->pushBackExModel(0);
    list->refreshView();
    return list;
}

ListView* stockList(int rows) {
    ListView* list = makeList();
    Widget* model = rowModel();
    for (int i = 0; i < rows; ++i) list->pushBackCustomItem(model->clone());
    list->refreshView();
    return list;
}

void scrollFrames(benchmark::State& state, ListView* list) {
    Renderer renderer;
    const float minY = list->getContentSize().height - list->getInnerContainerSize().height;
    float y = minY;
    for (auto _ : state) {
        y += kStep;
        if (y > 0) y = minY;  // back to the top, as a long scroll would be repeated
        list->setInnerContainerPosition(Vec2(0, y));
        list->visit(&renderer, Mat4::IDENTITY, 0);
        benchmark::DoNotOptimize(renderer.getQueuedCommandCount());
        renderer.clean();
    }
    list->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_VirtualList(benchmark::State& state) { scrollFrames(state, virtualList(static_cast<int>(state.range(0)))); }
void BM_StockListOfWidgets(benchmark::State& state) {
    scrollFrames(state, stockList(static_cast<int>(state.range(0))));
}

BENCHMARK(BM_VirtualList)->Arg(100)->Arg(100000);
BENCHMARK(BM_StockListOfWidgets)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
