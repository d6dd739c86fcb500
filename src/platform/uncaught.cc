// What ends the door when an exception gets past everything (std::terminate): an abort, as the
// C++ runtime's own handler ends it, without the line naming the exception's type. That handler
// brings a demangler of some 40 kB into a door that links the runtime in, code that every first
// node on a machine would keep in memory for nothing: the door's error trap catches every
// exception on its way out, so what reaches this point is a fault, and its core tells the rest.
//
// Linked into the door itself, where the C++ runtime is linked in too: the handler's definition
// is then the door's own, and with the sections nothing reaches left out of the link (an
// optimised build), the runtime's handler and its demangler go with them.
#include <cstdlib>
#include <exception>

namespace __cxxabiv1 {
std::terminate_handler __terminate_handler = std::abort;
}  // namespace __cxxabiv1
