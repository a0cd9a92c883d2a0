// regsweep: removes the control's registration (ProgIDs, type library, class and interface keys,
// in the native and 32-bit views) from the registry. Arguments are ignored.
#include "regsweep.h"

#include <exception>
#include <iostream>

int main()
{
    try {
        return regsweep::Run(std::cout);
    } catch (const std::exception& e) {
        std::cerr << "regsweep: " << e.what() << '\n';
    } catch (...) {
        std::cerr << "regsweep: unexpected failure\n";
    }
    return 1;
}
