#pragma once
#include "terminal/vt/screen.h"
