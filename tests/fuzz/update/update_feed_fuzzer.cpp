// Update feed bodies in, a release or a failure out, for any status code.
#include <cstddef>
#include <cstdint>
#include <string>

#include "update/feed.h"
#include "update/update_decision.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  tembrix::FeedAnswer answer;
  answer.status = data[0] % 2 ? 200 : 204;
  answer.body.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto release = tembrix::readFeed(answer, "https://tembrix.app/indir");
  (void)tembrix::decideUpdate(true, release, "1.0.0");
  return 0;
}
