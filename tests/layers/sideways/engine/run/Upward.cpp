// A floor of the engine that includes a kind of end beside it, which the check must refuse.
#include "engine/local/LocalSource.h"
