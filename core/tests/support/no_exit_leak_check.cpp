// LeakSanitizer's end-of-process pass sometimes crashes in its own thread tracer ("Tracer caught
// signal 11") while Qt's X and session-bus threads wind down in this program. The selection it
// drives keeps its leak checks in core_vieweditor_tests, which needs no display.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}
