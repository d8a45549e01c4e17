// An upward include that the layer check must refuse.
#include "engine/job/ZemItem.h"
