#include "viewmodel/banner.h"

#include "updater/check.h"
