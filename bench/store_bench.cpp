// The store's window query and insert, measured as round trips through the SQLite worker: the
// call is issued on the UI thread and its result awaited there, on a real database file.
//
// Data: N appointments spread evenly over two years, 08:00 to 20:00; the window starts in the
// middle. So a six-week window holds about N/17 rows: ~57 at 1k, ~575 at 10k (the grid's limit
// of 500 bites), ~5,750 at 100k.
// The "[DEBUG DB] " lines are built as in the program and dropped; results go to stderr.
#include "await.h"
#include "bench_run.h"
#include "bench_store.h"
#include "database_helper.h"
#include "fresh_store.h"
#include "sql_statements.h"

#include <QCoreApplication>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>
#include <qcoro/qcorofuture.h>

#include <ctime>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <unistd.h>

namespace dayvane {

namespace {

// CPU time of the whole process (UI thread and worker together), in milliseconds: what a call
// costs regardless of how busy the machine is.
double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct CpuCounter {
    double start = processCpuMs();
    void report(benchmark::State& state) const {
        state.counters["cpu_ms"] =
            benchmark::Counter((processCpuMs() - start) / static_cast<double>(state.iterations()));
    }
};

const LocalDateTime kFirstDay = LocalDateTime::local(2026, 1, 1);

Appointment appointmentNumber(int i, int count) {
    Appointment a = bench::spreadAppointment(i, count, QStringLiteral("Appointment %1").arg(i));
    a.repeats = i % 9 == 0 ? 3 : 0;
    a.early = 15;
    return a;
}

QCoro::Task<void> populate(int count) {
    return bench::populateStore(count, [count](int i) { return appointmentNumber(i, count); });
}

// One populated store at a time, kept while benchmarks ask for the same size.
struct Dataset {
    int size = -1;
    std::unique_ptr<test::FreshStore> store;
};
Dataset& dataset() {
    static Dataset data;
    return data;
}

void useDataset(int size) {
    Dataset& data = dataset();
    if (data.size == size) return;
    data.store.reset();
    data.store = std::make_unique<test::FreshStore>();
    test::awaitTask(populate(size), 600000);
    data.size = size;
}

const LocalDateTime kWindowStart = kFirstDay.addSeconds(qint64(365) * 86400);

// The store's window query of six weeks with `limit` rows at most, as a screen calls it.
void measureWindowQuery(benchmark::State& state, int limit) {
    useDataset(static_cast<int>(state.range(0)));
    qint64 rows = 0;
    CpuCounter cpu;
    for (auto _ : state) {
        QList<Appointment> found =
            test::awaitTask(DatabaseHelper::instance().getUpcomingAppointments(kWindowStart, limit, 6));
        rows = found.size();
    }
    cpu.report(state);
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_GridQuery(benchmark::State& state) { measureWindowQuery(state, 500); }

// The worker's share of the grid's call: the same statement, rows only, no conversion or lines.
void BM_GridQueryRowsOnly(benchmark::State& state) {
    useDataset(static_cast<int>(state.range(0)));
    std::shared_ptr<AppDatabase> db = test::awaitTask(DatabaseHelper::instance().database());
    const LocalDateTime end = kWindowStart.addSeconds(6 * 604800);
    const QString order = QStringLiteral(
        "datum ASC, CAST(substr(wann, 1, instr(wann, ':') - 1) AS INTEGER) ASC, "
        "CAST(substr(wann, instr(wann, ':') + 1) AS INTEGER) ASC");
    const QList<SqlValue> window{kWindowStart.toIso(), end.toIso()};
    CpuCounter cpu;
    for (auto _ : state) {
        QFuture<QList<Row>> future = db->query(QStringLiteral("appointments"), QStringLiteral("datum >= ? AND datum < ?"),
                                               window, order, qint64(500));
        auto rows = [](QFuture<QList<Row>> f) -> QCoro::Task<QList<Row>> { co_return co_await f; };
        benchmark::DoNotOptimize(test::awaitTask(rows(future)));
    }
    cpu.report(state);
}

void BM_ListQuery(benchmark::State& state) { measureWindowQuery(state, 100); }

void BM_Insert(benchmark::State& state) {
    useDataset(static_cast<int>(state.range(0)));
    int i = 0;
    CpuCounter cpu;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            test::awaitTask(DatabaseHelper::instance().insertAppointment(appointmentNumber(i++, 1000))));
    }
    cpu.report(state);
    dataset().size = -1;  // the inserts changed it
}

BENCHMARK(BM_GridQuery)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GridQueryRowsOnly)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListQuery)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Insert)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace dayvane

int main(int argc, char** argv) {
    using namespace dayvane;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    bench::runWithoutProgramLines();
    dataset().store.reset();
    benchmark::Shutdown();
    return 0;
}
