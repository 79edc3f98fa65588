#pragma once
// The windows of the main block in the order of their creation, released in
// the reverse order at the end. The program makes the main window first (its
// creation runs the whole start-up) and then the others; a test that walks
// the program's windows makes them the same way.
#include "formutils.h"

#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace flotar {

class TFflotar;
class TFEarth1;
extern TFflotar *Fflotar;

class ProgramWindows
{
public:
    ProgramWindows() = default;
    ProgramWindows(const ProgramWindows &) = delete;
    ProgramWindows &operator=(const ProgramWindows &) = delete;
    ~ProgramWindows() { releaseAll(); }

    template <class W>
    void create(W *&var)
    {
        var = new W;
        adopt(var);
        // A window the user opens from the main window comes above it; the
        // map window docks into the main window.
        if constexpr (!std::is_same_v<W, TFflotar> && !std::is_same_v<W, TFEarth1>)
            MakeToolWindowOf(var, Fflotar);
    }
    // A window made elsewhere (the main window's start-up makes some); the
    // variable is read at release time, so one made again later is released too.
    template <class W>
    void adopt(W *&var)
    {
        m_release.push_back([&var] { delete std::exchange(var, nullptr); });
    }
    // After the main window's start-up: the windows it made, then every
    // other window of the program in its order.
    void createTheOthers();
    void releaseAll()
    {
        while (!m_release.empty()) {
            m_release.back()();
            m_release.pop_back();
        }
    }

private:
    std::vector<std::function<void()>> m_release;
};

} // namespace flotar
