// The library that the needs_absent server depends on; the tests never put it beside the server.
extern "C" __attribute__((visibility("default"))) int hostlinkprobe_test_absent()
{
    return 0;
}
