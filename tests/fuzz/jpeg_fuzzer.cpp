// libFuzzer target of the JPEG glue: the source manager, the error
// recovery, the sample conversion and the window. One input is a JPEG
// stream; it is read header-only, then decoded through a window over the
// image (a part of a large one). libjpeg's messages go to stderr, into
// the fuzzer's log.
#include <cstddef>
#include <cstdint>

#include "gui/images/jpeg_decoder.h"
#include "image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 22)) return 0;
  ixo::ImageSource source;
  ixo::MemoryStream header(data, static_cast<int32_t>(size));
  ixo::decodeJpeg(source, header, nullptr, true);
  source.window = ixo::fuzz::fuzzWindow(source.width, source.height);
  ixo::fuzz::CheckingConsumer consumer(source.window.width, source.window.height);
  ixo::MemoryStream stream(data, static_cast<int32_t>(size));
  ixo::decodeJpeg(source, stream, &consumer, false);
  return 0;
}
