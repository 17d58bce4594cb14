// An error sink for tests: records every failure that reaches it, then either
// returns (asking for a retry) or throws SinkRaised, so the failing job stops
// where it stood.
#pragma once

#include <vector>

#include "platform/failure.h"

namespace folimatic::testing {

struct SinkRaised {
  int number = 0;
};

class RecordingErrorSink : public ErrorSink {
 public:
  enum class Answer { Throw, Retry };

  explicit RecordingErrorSink(Answer answer = Answer::Throw) : answer_(answer) {}
  void Raise(int errorNumber, const FailurePlace& place) override {
    numbers_.push_back(errorNumber);
    operations_.push_back(place.operation);
    places_.push_back(place);
    if (answer_ == Answer::Throw) throw SinkRaised{errorNumber};
  }
  void SetAnswer(Answer answer) { answer_ = answer; }

  const std::vector<int>& Numbers() const { return numbers_; }
  const std::vector<Operation>& Operations() const { return operations_; }
  const std::vector<FailurePlace>& Places() const { return places_; }

 private:
  Answer answer_;
  std::vector<int> numbers_;
  std::vector<Operation> operations_;
  std::vector<FailurePlace> places_;
};

}  // namespace folimatic::testing
