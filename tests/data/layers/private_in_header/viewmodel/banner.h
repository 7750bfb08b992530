#pragma once

#include "updater/check.h"
