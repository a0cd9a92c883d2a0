// Linked into the plug-in host's program. Once a plug-in library is loaded, Qt unloads its
// platform plug-in at exit, so the screens and cursor that the platform integration made lose
// their last reference before the leak check runs: Qt's objects, not ours. Matching them needs
// the whole allocation stack, which the fast unwinder does not give through Qt's frames.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:QGuiApplicationPrivate::createPlatformIntegration\n";
}

extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
