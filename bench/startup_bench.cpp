// Start-up benchmark: dayvane against a bare Qt Widgets window program, side by side on one
// private X server, for the databases a user meets:
//   empty             no database file yet (the first start creates it);
//   holiday N         N appointments over the year before and after today, ~40 % repeating, not
//                     opened for a while (bench/make_holiday_database.py, made fresh for every
//                     run), so the start-up pass catches up the past weeks before the first frame;
//   holiday N again   the file that start left behind, started once more.
//
// For each run the program is started with a fresh HOME and XDG folders; the time from the start
// of the process to the X server's MapNotify of its top-level window is taken (dayvane maps its
// window only after its first frame has been rendered), then the program is ended and its peak
// resident set size read from the kernel (wait4). Every dayvane start is followed by a bare window
// start, so both see the same load; each row prints the medians and their ratios. Last, dayvane
// runs idle for a while and its CPU ticks and context switches are counted.
//
// The runs' folders lie below the working directory (a real disk, as a user's: a database on
// tmpfs would hide the cost of syncing).
//
// Usage: startup_bench <dayvane> <bare_window> <make_holiday_database.py> [runs=11] [idle seconds=60]
//        [sizes=10000,100000]
// Needs Xvfb, dunst and python3; run it under dbus-run-session so that dayvane finds a session bus.
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace dayvane {

namespace {

using Clock = std::chrono::steady_clock;

std::string run(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
        pclose(pipe);
    }
    return output;
}

struct Sample {
    double milliseconds = 0;
    long peakRssKb = 0;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

class Bench {
public:
    Bench(xcb_connection_t* connection, xcb_window_t root) : connection_(connection), root_(root) {}

    // Starts `program` in `folder` and waits for its first top-level MapNotify.
    pid_t start(const std::string& program, const std::string& folder, double* milliseconds) {
        drain();
        const auto begin = Clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(folder.c_str()) != 0) _exit(127);
            setenv("HOME", folder.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
            setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
            setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        while (xcb_generic_event_t* event = xcb_wait_for_event(connection_)) {
            const uint8_t type = event->response_type & 0x7f;
            bool mapped = false;
            if (type == XCB_MAP_NOTIFY) {
                auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                mapped = map->event == root_ && !map->override_redirect;
            }
            std::free(event);
            if (mapped) break;
        }
        *milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
        return pid;
    }

    static long stop(pid_t pid) {
        kill(pid, SIGTERM);
        int status = 0;
        struct rusage usage {};
        wait4(pid, &status, 0, &usage);
        return usage.ru_maxrss;
    }

private:
    void drain() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) std::free(event);
    }

    xcb_connection_t* connection_;
    xcb_window_t root_;
};

long cpuTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(content.substr(content.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) {
            stime = std::stol(field);
            break;
        }
    }
    return utime + stime;
}

// Wake-ups of the UI thread (the process's main thread): voluntary and involuntary switches.
long contextSwitches(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    long total = 0;
    while (std::getline(status, line)) {
        if (line.find("ctxt_switches:") != std::string::npos) total += std::stol(line.substr(line.find(':') + 1));
    }
    return total;
}

// One row of the table: a dayvane start and a bare window start per run.
struct Row {
    std::string name;
    std::vector<double> dayvaneMs, bareMs, dayvaneRss, bareRss;
};

std::vector<int> parseSizes(const std::string& text) {
    std::vector<int> sizes;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty()) sizes.push_back(std::atoi(item.c_str()));
    return sizes;
}

}  // namespace

}  // namespace dayvane

int main(int argc, char** argv) {
    using namespace dayvane;
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: %s <dayvane> <bare_window> <make_holiday_database.py> [runs] [idle seconds] [sizes]\n",
                     argv[0]);
        return 2;
    }
    const std::string dayvane = argv[1];
    const std::string bare = argv[2];
    const std::string makeDatabase = argv[3];
    const int runs = argc > 4 ? std::atoi(argv[4]) : 11;
    const int idleSeconds = argc > 5 ? std::atoi(argv[5]) : 60;
    const std::vector<int> sizes = parseSizes(argc > 6 ? argv[6] : "10000,100000");

    char base[] = "dayvane-startup-bench.XXXXXX";
    if (!mkdtemp(base)) return 1;
    char* absolute = realpath(base, nullptr);
    const std::string root = absolute;
    std::free(absolute);

    // A private X server; Xvfb picks a free display and reports it.
    int fds[2];
    if (pipe(fds) != 0) return 1;
    const pid_t xvfb = fork();
    if (xvfb == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-nolisten", "tcp", "-screen", "0", "1280x1024x24",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char number[16] = {};
    if (read(fds[0], number, sizeof number - 1) <= 0) return 1;
    const std::string display = ":" + std::string(number).substr(0, std::strcspn(number, "\n"));
    setenv("DISPLAY", display.c_str(), 1);
    const std::string runtime = root + "/runtime";
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

    // A notification server on the session bus, as on a desktop.
    const pid_t dunst = fork();
    if (dunst == 0) {
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execlp("dunst", "dunst", static_cast<char*>(nullptr));
        _exit(127);
    }
    usleep(500 * 1000);

    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    xcb_window_t screenRoot = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, screenRoot, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    Bench bench(connection, screenRoot);

    std::vector<Row> rows;
    rows.push_back({"empty", {}, {}, {}, {}});
    for (int size : sizes) {
        rows.push_back({"holiday " + std::to_string(size), {}, {}, {}, {}});
        rows.push_back({"holiday " + std::to_string(size) + " again", {}, {}, {}, {}});
    }

    // Starts dayvane in `folder`, then the bare window in a folder of its own, into `row`.
    int serial = 0;
    auto measure = [&](Row& row, const std::string& folder) {
        for (int which = 0; which < 2; ++which) {
            const std::string where = which ? root + "/bare" + std::to_string(serial++) : folder;
            run("mkdir -p '" + where + "'");
            double ms = 0;
            const pid_t pid = bench.start(which ? bare : dayvane, where, &ms);
            usleep(300 * 1000);
            const long rss = Bench::stop(pid);
            (which ? row.bareMs : row.dayvaneMs).push_back(ms);
            (which ? row.bareRss : row.dayvaneRss).push_back(static_cast<double>(rss));
        }
    };

    for (int i = 0; i < runs; ++i) {
        const std::string folder = root + "/run" + std::to_string(i);
        measure(rows[0], folder + "-empty");
        for (size_t s = 0; s < sizes.size(); ++s) {
            const std::string holiday = folder + "-holiday" + std::to_string(sizes[s]);
            run("'" + makeDatabase + "' '" + holiday + "/.dayvane/storage/databases/dayvane.db' " +
                std::to_string(sizes[s]) + " " + std::to_string(i + 1) + " >/dev/null");
            measure(rows[1 + 2 * s], holiday);
            measure(rows[2 + 2 * s], holiday);
        }
        run("rm -rf '" + folder + "'-*");
    }

    std::printf("start -> first frame shown (median of %d alternating runs), peak RSS (median)\n", runs);
    std::printf("| Database | dayvane | bare Qt window | ratio | dayvane peak RSS | bare peak RSS | ratio |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const Row& row : rows) {
        std::printf("| %s | %.1f ms | %.1f ms | %.2f | %.1f MiB | %.1f MiB | %.2f |\n", row.name.c_str(),
                    median(row.dayvaneMs), median(row.bareMs), median(row.dayvaneMs) / median(row.bareMs),
                    median(row.dayvaneRss) / 1024, median(row.bareRss) / 1024,
                    median(row.dayvaneRss) / median(row.bareRss));
    }
    std::fflush(stdout);

    if (idleSeconds > 0) {
        const std::string folder = root + "/idle";
        run("'" + makeDatabase + "' '" + folder + "/.dayvane/storage/databases/dayvane.db' 10000 1 >/dev/null");
        double ms = 0;
        const pid_t pid = bench.start(dayvane, folder, &ms);
        sleep(2);
        const long ticks = cpuTicks(pid);
        const long switches = contextSwitches(pid);
        sleep(static_cast<unsigned>(idleSeconds));
        std::printf("idle for %d s after start: %ld CPU ticks (%ld per second) in all threads, %ld wake-ups of the UI thread\n", idleSeconds,
                    cpuTicks(pid) - ticks, sysconf(_SC_CLK_TCK), contextSwitches(pid) - switches);
        Bench::stop(pid);
    }

    xcb_disconnect(connection);
    kill(dunst, SIGTERM);
    waitpid(dunst, nullptr, 0);
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    run("rm -rf '" + root + "'");
    return 0;
}
