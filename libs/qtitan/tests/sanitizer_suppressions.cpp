// Fontconfig keeps its configuration, read at the first font lookup, for the life of the process:
// not ours to report.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
