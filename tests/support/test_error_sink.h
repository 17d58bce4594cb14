// An error sink for tests: records every failure that reaches it and then
// throws TestFailureRaised, so the failing job stops where it stood.
#pragma once

#include <vector>

#include "platform/failure.h"

namespace folimatic::testing {

struct TestFailureRaised {
  int number = 0;
};

class TestErrorSink : public ErrorSink {
 public:
  void Raise(int errorNumber, const FailurePlace& place) override;

  const std::vector<int>& Numbers() const { return numbers_; }
  const std::vector<FailurePlace>& Places() const { return places_; }

 private:
  std::vector<int> numbers_;
  std::vector<FailurePlace> places_;
};

}  // namespace folimatic::testing
