#include "model/record.h"
#include "util/text.h"
