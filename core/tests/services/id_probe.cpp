// A second shared library that interns ids in its static initialisation, as the embeddable
// control does while it loads.
#include "services/gr_id.h"

namespace {

const int kBeforeLoad = Id("Probe.InternedBeforeLoad").uniqueIdentifier();
const int kAtLoad = Id("Probe.InternedAtLoad").uniqueIdentifier();

} // namespace

extern "C" void zvIdProbeNumbers(int* beforeLoad, int* atLoad)
{
    *beforeLoad = kBeforeLoad;
    *atLoad = kAtLoad;
}
