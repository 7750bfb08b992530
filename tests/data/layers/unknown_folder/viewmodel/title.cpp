#include <string>

#include "model/settings.h"
#include "modle/settings.h"
