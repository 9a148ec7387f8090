// What --pick asks for, apart from the listing that answers it, so that the options can hold it
// without taking in a mode.
#pragma once

#include "platform/clock.h"

/// What --pick asks for: an age before now, or a local date and time.
struct PickTarget {
  bool is_age = true;
  int age_minutes = 0;
  platform::LocalTime time;
};
