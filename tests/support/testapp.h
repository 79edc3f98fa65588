#pragma once
// The widget tests' application: one per test program, made on first use and
// kept to the program's end, named after the program.
#include <QApplication>

#include <string>

inline void ensureApplication(const char *program)
{
    if (QApplication::instance())
        return;
    static std::string name;
    name = program;
    static int argc = 1;
    static char *argv[] = {name.data(), nullptr};
    new QApplication(argc, argv);
}
