// The viewer program's own leak check is off in AddressSanitizer builds. At exit, three blocks that
// Qt's platform plug-ins leave behind come without a usable stack (a fast unwind names a different
// library on every run, so no suppression can match them), and a full unwind makes each run take
// minutes. The code zvview drives keeps its leak checks in core's and lyrix's own test programs.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}
