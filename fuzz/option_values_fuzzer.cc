// The values of the options that carry numbers: any bytes as the AGE of --check and as the WHEN
// of --pick. Each is taken or told as a problem; an age taken lies within its ten years and is
// told in words of its own number, and a moment taken lies in the program's years and, before
// the end of 2071, reads back from its own text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "calendar/moment.h"
#include "driver/options.h"

namespace {

constexpr size_t kLargestInput = 64;
constexpr int kLongestAgeMinutes = 10 * 366 * 1440;

[[noreturn]] void Fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "%s: [", what);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputs("]\n", stderr);
  std::abort();
}

Options Read(const char* option, const std::string& value) {
  std::string word = value;
  char* argv[] = {const_cast<char*>("tavisel"), const_cast<char*>(option), word.data(), nullptr};
  return ReadOptions(3, argv);
}

void CheckAge(const std::string& value) {
  Options options = Read("--check", value);
  if (options.mode == Mode::kBadOptions) {
    if (!options.check_problem || options.problem.empty()) Fail("an AGE refused untold", value);
    return;
  }
  if (options.mode != Mode::kCheck) Fail("--check is no check", value);
  int minutes = options.check_minutes;
  if (minutes < 0 || minutes > kLongestAgeMinutes) Fail("an AGE beyond its limit", value);
  std::string count = options.check_limit.substr(0, options.check_limit.find(' '));
  if (count.empty() || std::strtoll(count.c_str(), nullptr, 10) > minutes) {
    Fail("an AGE told otherwise", value);
  }
}

void CheckWhen(const std::string& value) {
  Options options = Read("--pick", value);
  if (options.mode == Mode::kBadOptions) {
    if (options.problem.empty()) Fail("a WHEN refused untold", value);
    return;
  }
  if (options.mode != Mode::kPick) Fail("--pick is no pick", value);
  const PickTarget& target = options.pick;
  if (target.is_age) {
    if (target.age_minutes < 0 || target.age_minutes > kLongestAgeMinutes) {
      Fail("a WHEN's age beyond its limit", value);
    }
    return;
  }
  const platform::LocalTime& time = target.time;
  if (time.year < 1972 || time.year > 2072) Fail("a WHEN outside the program's years", value);
  platform::LocalTime again;
  if (time.year <= 2071 &&
      (!ReadIsoText(IsoText(time), &again) || IsoText(again) != IsoText(time))) {
    Fail("a WHEN that does not read back", value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kLargestInput) return -1;
  // An argument ends at its first zero byte.
  std::string value(reinterpret_cast<const char*>(data), size);
  value = value.substr(0, value.find('\0'));
  CheckAge(value);
  CheckWhen(value);
  return 0;
}
