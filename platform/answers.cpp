// Typed answers: a text answer, bare or in double quotes, and a number
// answer, rounded to a 16-bit whole number.
#include "platform/answers.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace folimatic::answers {

namespace {
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The nearest whole number, a half going to the even one: what nearbyint
// gives in the default rounding, without the maths library, which the
// program would otherwise load at every start for this call alone. From
// 2^52 up every double is whole, so adding 2^52 rounds away the fraction.
double RoundHalfToEven(double value) {
  constexpr double kAllWhole = 4503599627370496.0;  // 2^52
  if (!(std::fabs(value) < kAllWhole)) return value;  // whole already, infinite or not a number
  return value < 0 ? (value - kAllWhole) + kAllWhole : (value + kAllWhole) - kAllWhole;
}
}  // namespace

TextAnswer ParseText(std::string_view typed) {
  std::string_view text = TrimBlanks(typed);
  if (!text.empty() && text.front() == '"') {
    text.remove_prefix(1);
    const auto close = text.find('"');
    if (close == std::string_view::npos) return {Verdict::Accepted, std::string(text)};
    if (!TrimBlanks(text.substr(close + 1)).empty()) return {Verdict::Redo, {}};
    return {Verdict::Accepted, std::string(text.substr(0, close))};
  }
  // A comma separates answers, and one is asked for.
  if (text.find(',') != std::string_view::npos) return {Verdict::Redo, {}};
  return {Verdict::Accepted, std::string(text)};
}

NumberAnswer ParseNumber(std::string_view typed) {
  const std::string_view text = TrimBlanks(typed);
  if (text.empty()) return {Verdict::Accepted, 0};
  // sign, digits with at most one point, and an optional exponent
  std::string number;
  std::size_t i = 0;
  if (text[i] == '+' || text[i] == '-') number += text[i++];
  int digits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      ++digits;
      number += c;
    } else if (c == '.' && !point) {
      point = true;
      number += c;
    } else {
      break;
    }
  }
  if (digits == 0) return {Verdict::Redo, 0};
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    number += 'e';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
    int exponentDigits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++exponentDigits) number += text[i];
    if (exponentDigits == 0) return {Verdict::Redo, 0};
  }
  if (i != text.size()) return {Verdict::Redo, 0};
  const double value = std::strtod(number.c_str(), nullptr);
  // A fraction rounds to the nearest whole number, a half to the even one.
  const double rounded = RoundHalfToEven(value);
  if (!std::isfinite(rounded) || rounded < std::numeric_limits<std::int16_t>::min() ||
      rounded > std::numeric_limits<std::int16_t>::max()) {
    return {Verdict::Overflow, 0};
  }
  return {Verdict::Accepted, static_cast<std::int16_t>(rounded)};
}

}  // namespace folimatic::answers
