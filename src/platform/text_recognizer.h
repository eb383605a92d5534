// TextRecognizer: the text shown in an image (Tesseract on Linux), so a
// screenshot can be found by a word in it. Where the system offers none,
// images are kept without their text.
//
// Thread-safe: one recognition runs at a time (the recognition loop's);
// cancel() may be called from any thread.
#pragma once

#include <string>

#include "platform/image_codec.h"
#include "platform/status.h"

namespace vyn {

class TextRecognizer {
 public:
  virtual ~TextRecognizer() = default;

  // Whether this system recognises text at all. Fixed for the object's life.
  virtual bool available() const = 0;

  // The text in `pixels`, its lines separated by line feeds (empty when
  // there is none). Fails with the engine's reason, or when cancelled.
  virtual Outcome<std::string> recognize(const GrayPixels& pixels) = 0;

  // Makes the recognition running now, and every later one, fail soon: for
  // a program on its way out, which must not wait for a large image's text.
  virtual void cancel() {}
  // Whether cancel() was called.
  virtual bool is_cancelled() const { return false; }

  // Lets go of what the engine keeps loaded between images (its language
  // model), so an idle program holds none of it; the next recognize() loads
  // it again.
  virtual void release() {}

  // A recogniser for a system without one.
  static TextRecognizer& none();
};

}  // namespace vyn
