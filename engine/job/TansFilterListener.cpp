#include "engine/job/TansFilterListener.h"

CTansFilterListener::~CTansFilterListener() = default;
