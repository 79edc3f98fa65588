// AddressSanitizer's defaults for a program that runs the embedded browser
// engine (compiled in only under -fsanitize=address; options and
// suppressions given in ASAN_OPTIONS and LSAN_OPTIONS still apply on top).

// The engine's teardown frees one of its own objects with a sized delete of
// another type; allocation and release are both inside Qt WebEngine, so the
// report names nothing we can mend, and it aborted every quit. Only that one
// check is off: every other report still stops the program.
extern "C" __attribute__((used, visibility("default"))) const char *__asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

// The leaks that the system's libraries leave at exit, the list the tests use
// (tests/sanitizer/lsan.supp), so that a leak of the program's own is the
// only one reported.
extern "C" __attribute__((used, visibility("default"))) const char *__lsan_default_suppressions()
{
    return
#include "lsan_suppressions.inc"
        ;
}
