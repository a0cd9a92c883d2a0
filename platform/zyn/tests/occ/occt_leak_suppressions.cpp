// OpenCASCADE keeps process-wide registries (exchange controllers, static parameters) for the
// life of the process, and its IGES file parser keeps C buffers: they are not leaks of ours.
// Everything OCCT allocates goes through its memory manager, whose frame is all a fast
// unwind sees in its uninstrumented libraries.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:Standard_MMgrRaw::Allocate\n"
           "leak:Standard_MMgrRaw::Reallocate\n"
           "leak:IGESFile_Read\n"
           "leak:libTKIGES.so\n"
           "leak:IFSelect_Editor::IFSelect_Editor\n"
           "leak:GeomToStep_MakeDirection::GeomToStep_MakeDirection\n";
}
