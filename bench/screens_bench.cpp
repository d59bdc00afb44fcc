// A tap on a day of the month grid, measured from the input event to the end of the repaint that
// shows the grid's marks and the list from their fresh queries: the select rebuilds the page,
// which runs the marks query (500 rows over six weeks) and the list query (100 rows) through the
// SQLite worker, applies both and paints the window.
//
// The tap is reported only once no double tap can follow; that wait (the double-click interval,
// 400 ms by default) is the gesture's own and is set to 0 here, so the figure is the app's work.
// The end is a synchronous repaint of the whole window after both results arrived: an upper bound
// of what the program repaints. Offscreen rendering (raster, like the X11 program, without the
// copy to the X server).
//
// Data: N appointments spread evenly over two years, 08:00 to 20:00, 20 characters of text; the
// clock stands in the middle, so a six-week window holds about N/17 rows.
// Usage: screens_bench [--benchmark_filter=...]; "[DEBUG DB] " lines are dropped.
#include "appointment_list.h"
#include "await.h"
#include "bench_run.h"
#include "bench_store.h"
#include "calendar_day_widget.h"
#include "calendar_grid.h"
#include "calendar_home_page.h"
#include "clock.h"
#include "color_scheme_provider.h"
#include "database_helper.h"
#include "fresh_store.h"
#include "sql_statements.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>
#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>
#include <qcoro/qcorofuture.h>

#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace dayvane {

namespace {

Appointment appointmentNumber(int i, int count) {
    return bench::spreadAppointment(i, count, QStringLiteral("Appointment %1").arg(i, 8));
}

QCoro::Task<void> populate(int count) {
    return bench::populateStore(count, [count](int i) { return appointmentNumber(i, count); });
}

// A populated store and the page on screen, kept while benchmarks ask for the same size.
struct Scene {
    int size = -1;
    std::unique_ptr<test::FreshStore> store;
    std::unique_ptr<QWidget> window;
    CalendarHomePage* page = nullptr;

    bool pending() const { return page->state().isMarksQueryPending() || page->list()->isQueryPending(); }
    void settle() const {
        while (pending()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void useScene(int size) {
    Scene& s = scene();
    if (s.size == size) return;
    s.window.reset();
    s.store.reset();
    s.store = std::make_unique<test::FreshStore>();
    test::awaitTask(populate(size), 600000);
    s.window = std::make_unique<QWidget>();
    s.window->resize(455, 768);
    s.window->setFont(QFont(QStringLiteral("Roboto")));
    auto* layout = new QVBoxLayout(s.window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* provider = new ColorSchemeProvider({getColorScheme(ColorMode::pink), ColorMode::pink, {}});
    layout->addWidget(provider);
    s.page = new CalendarHomePage(18.0, {});
    provider->layout()->addWidget(s.page);
    s.window->show();
    (void)QTest::qWaitForWindowExposed(s.window.get());
    s.settle();
    s.size = size;
}

void BM_TapOnDay(benchmark::State& state) {
    useScene(static_cast<int>(state.range(0)));
    Scene& s = scene();
    QWindow* window = s.window->windowHandle();
    const QList<CalendarDayWidget*>& cells = s.page->grid()->dayCells();
    int next = 7;
    double queriesMs = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        CalendarDayWidget* cell = cells[next];
        next = next == 34 ? 7 : next + 1;
        const QPoint at = cell->mapTo(s.window.get(), cell->rect().center());
        const LocalDateTime day = cell->day().date;

        QElapsedTimer timer;
        timer.start();
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        while (s.page->state()._selectedDay != day) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        s.settle();
        queriesMs += timer.nsecsElapsed() / 1e6;
        s.window->repaint();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        rows = s.page->list()->model().rowCount();
    }
    state.counters["to_results_ms"] = queriesMs / static_cast<double>(state.iterations());
    state.counters["list_rows"] = static_cast<double>(rows);
}

BENCHMARK(BM_TapOnDay)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

}  // namespace

}  // namespace dayvane

int main(int argc, char** argv) {
    using namespace dayvane;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
    FakeClock clock(LocalDateTime::local(2027, 1, 1, 12, 0));
    ScopedClock scoped(&clock);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    bench::runWithoutProgramLines();
    scene().window.reset();
    scene().store.reset();
    benchmark::Shutdown();
    return 0;
}
