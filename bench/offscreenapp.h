#pragma once
// The widget benchmarks' application: one per program, offscreen, made on
// first use so that benchmark_main keeps its own main().
#include <QApplication>

namespace flotar::bench {

inline void ensureOffscreenApp()
{
    if (QApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "flotar_bench";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

} // namespace flotar::bench
