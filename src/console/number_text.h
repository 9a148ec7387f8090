// The number units together, for the units that still include them under this one name.
#pragma once

#include "console/number_format.h"
#include "console/number_read.h"
#include "console/number_value.h"
