// Linked into core's programs that make widgets without OpenGL: fontconfig keeps its caches for
// the life of the process; they are not ours to report.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
