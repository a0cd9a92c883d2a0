// A loadable module that needs an entry point nothing provides, as a library built against a
// newer version of one of its dependencies does.
extern "C" int zv_w32_missing_entry_point();

extern "C" int zv_w32_calls_missing_entry_point()
{
    return zv_w32_missing_entry_point();
}
