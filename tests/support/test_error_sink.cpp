/*
 * Stores each failure before throwing, so a test can read it after catching.
 */
#include "tests/support/test_error_sink.h"

namespace folimatic::testing {

void TestErrorSink::Raise(int errorNumber, const FailurePlace& place) {
  numbers_.push_back(errorNumber);
  places_.push_back(place);
  throw TestFailureRaised{errorNumber};
}

}  // namespace folimatic::testing
