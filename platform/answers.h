// Typed answers, split from the editing so that they can be checked alone:
// what a text or number question makes of the line typed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace folimatic::answers {

enum class Verdict { Accepted, Redo, Overflow };
struct TextAnswer {
  Verdict verdict = Verdict::Accepted;
  std::string text;
};
struct NumberAnswer {
  Verdict verdict = Verdict::Accepted;
  std::int16_t value = 0;
};
TextAnswer ParseText(std::string_view typed);
NumberAnswer ParseNumber(std::string_view typed);

}  // namespace folimatic::answers
