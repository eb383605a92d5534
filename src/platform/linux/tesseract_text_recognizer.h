// TesseractTextRecognizer: the TextRecognizer of the Linux desktop and of
// the browser host, on the Tesseract engine with its English model (Debian's
// tesseract-ocr-eng). Without the model it is not available, and images are
// kept without their text.
//
// The engine and its model (tens of MB) are loaded at the first image and
// let go of by release(), which the recognition loop calls once no image
// waits. cancel() makes a recognition in progress stop at the engine's next
// look at its monitor.
//
// Thread-safe: recognitions take turns; cancel() may come from any thread.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/text_recognizer.h"

namespace tesseract {
class TessBaseAPI;
}

namespace vyn {

class TesseractTextRecognizer final : public TextRecognizer {
 public:
  // Looks for the English model where TESSDATA_PREFIX says, else where
  // Debian puts it.
  TesseractTextRecognizer();
  ~TesseractTextRecognizer() override;

  bool available() const override { return model_folder_.has_value(); }
  Outcome<std::string> recognize(const GrayPixels& pixels) override;
  void cancel() override { cancelled_ = true; }
  bool is_cancelled() const override { return cancelled_; }
  void release() override;

 private:
  std::optional<std::filesystem::path> model_folder_;  // constant after construction
  std::atomic<bool> cancelled_ = false;
  std::mutex mutex_;                             // one recognition at a time
  std::unique_ptr<tesseract::TessBaseAPI> api_;  // guarded by mutex_
};

}  // namespace vyn
