// Built into every test executable: no test may start a real share mount, whatever it includes.
#include "support/ShareMountGuard.h"
