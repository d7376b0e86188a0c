// The runtime's default terminate handler prints the demangled type of an
// uncaught exception, which drags a whole C++ demangler (about 45 KB) into the
// executable. A GUI program has nowhere to print it, so ending at once is all
// the default would have achieved.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler() {
    std::abort();
}
}  // namespace __gnu_cxx
