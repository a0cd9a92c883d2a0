// A server library that needs an entry point nothing provides, as one built against a newer
// version of a dependency does.
extern "C" int hostlinkprobe_test_missing_entry_point();

extern "C" __attribute__((visibility("default"))) int DllRegisterServer()
{
    return hostlinkprobe_test_missing_entry_point();
}

extern "C" __attribute__((visibility("default"))) int DllUnregisterServer()
{
    return 0;
}
