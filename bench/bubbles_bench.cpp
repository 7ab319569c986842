/*
 * Times building a chat's list of text bubbles and laying it out in a phone-sized scroll area.
 * Each iteration makes a fresh list, with the text, kind and name of a bubble chosen from its
 * index, so all iterations do the same work. The theme is applied to the application before the
 * benchmarks run, so its cost isn't in the figures.
 */
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <QApplication>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/chat_app/msg_bubble_generic.h"
#include "ui/theme.h"

namespace {

// Chat lines of very different lengths, as a conversation has them.
QString line(int i) {
    static const QStringList samples{
        QStringLiteral("ok"),
        QStringLiteral("Are you coming tonight?"),
        QStringLiteral("\U0001F44D"),
        QStringLiteral("I might be a little late, the bus was cancelled again and I have to walk the whole way."),
        QStringLiteral("We saved you a seat by the window, the one with the plants. Bring the book you promised, "
                       "Cathryn has been asking about it all week and I am running out of excuses for you."),
        QStringLiteral("haha"),
        QStringLiteral("\U0001F602\U0001F602"),
        QStringLiteral("See you at eight."),
    };
    return samples.at(i % samples.size());
}

// The test for 11 comes first, so 0 and 33 are system lines although 3 divides them; 3 is the
// player's and 4 a character's.
msg_bubble_generic::Kind kind(int i) {
    return i % 11 == 0 ? msg_bubble_generic::SYSTEM
                       : (i % 3 == 0 ? msg_bubble_generic::PLAYER : msg_bubble_generic::CHARACTER);
}

// Builds `count` text bubbles in a phone-wide list and lays them out, as a
// conversation does when it opens or the list refills.
void BM_BuildAndLayOutTextBubbles(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        QScrollArea area;
        area.setWidgetResizable(true);
        area.resize(540, 960);
        auto* list = new QWidget;
        auto* column = new QVBoxLayout(list);
        column->setSpacing(6);
        for (int i = 0; i < count; ++i) {
            auto* bubble = new msg_bubble_generic(kind(i), list);
            bubble->history_index = i;
            if (i % 5 == 1)
                bubble->show_character_name(QStringLiteral("Rachel"));
            bubble->set_text(line(i));
            column->addWidget(bubble);
        }
        // The scroll area takes ownership of the list, so the bubbles are freed with it at the end
        // of the iteration, within the timing.
        area.setWidget(list);
        area.show();
        // Handles the pending layout and paint events before the height is read.
        QApplication::processEvents();
        benchmark::DoNotOptimize(list->height());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_BuildAndLayOutTextBubbles)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::run<QApplication>(argc, argv, [](QApplication& app) { ui::theme::apply(app); });
}
