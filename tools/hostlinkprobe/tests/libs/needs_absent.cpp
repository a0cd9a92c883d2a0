// A server library that needs a library which is not installed beside it.
extern "C" int hostlinkprobe_test_absent();

extern "C" __attribute__((visibility("default"))) int DllRegisterServer()
{
    return hostlinkprobe_test_absent();
}

extern "C" __attribute__((visibility("default"))) int DllUnregisterServer()
{
    return 0;
}
