#pragma once
#include <string>

#include "util/text.h"
#include "state/app_state.h"
