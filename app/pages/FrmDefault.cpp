#include "app/pages/FrmDefault.h"
