/*
 * Recognizes English text in a grayscale image with Tesseract. The constructor settles the model
 * folder once; recognize() creates the engine when first needed and keeps it for later images.
 * Both recognize() and release() hold the mutex, so a release waits for a recognition under way,
 * and the next image loads the model again. The cancel flag is atomic and read without the mutex;
 * nothing sets it back, so later calls fail too.
 */
#include "platform/linux/tesseract_text_recognizer.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>

#include <cstdlib>
#include <system_error>

namespace vyn {
namespace {

constexpr const char* kLanguage = "eng";

std::optional<std::filesystem::path> find_model_folder() {
  std::vector<std::filesystem::path> candidates;
  // The variable may name the model folder or its parent: "/opt/t" is tried as "/opt/t", then as
  // "/opt/t/tessdata".
  if (const char* prefix = std::getenv("TESSDATA_PREFIX"); prefix != nullptr && *prefix != '\0') {
    candidates.emplace_back(prefix);
    candidates.emplace_back(std::filesystem::path(prefix) / "tessdata");
  }
  for (const char* folder : {"/usr/share/tesseract-ocr/5/tessdata",
                             "/usr/share/tesseract-ocr/4.00/tessdata", "/usr/share/tessdata"}) {
    candidates.emplace_back(folder);
  }
  for (const auto& folder : candidates) {
    std::error_code error;
    if (std::filesystem::is_regular_file(folder / (std::string(kLanguage) + ".traineddata"),
                                         error)) {
      return folder;
    }
  }
  return std::nullopt;
}

// Text on a screen is drawn at about 96 dots per inch; the engine's layout
// rules need to know.
constexpr int kScreenResolution = 96;

}  // namespace

TesseractTextRecognizer::TesseractTextRecognizer() : model_folder_(find_model_folder()) {}

TesseractTextRecognizer::~TesseractTextRecognizer() { release(); }

Outcome<std::string> TesseractTextRecognizer::recognize(const GrayPixels& pixels) {
  if (!model_folder_) return failure("no English model for text recognition");
  std::lock_guard lock(mutex_);
  if (cancelled_) return failure("cancelled");
  // An image without pixels has no text, and is answered before the model gets loaded.
  if (pixels.width == 0 || pixels.height == 0) return std::string();
  if (!api_) {
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    // The engine's notes ("Estimating resolution...") are not the user's business.
    api->SetVariable("debug_file", "/dev/null");
    if (api->Init(model_folder_->c_str(), kLanguage, tesseract::OEM_LSTM_ONLY) != 0) {
      return failure("the text recognition model could not be loaded");
    }
    // Stored only after Init() succeeded, so a failed load is tried again at the next image.
    api_ = std::move(api);
  }
  api_->SetPageSegMode(tesseract::PSM_AUTO);
  // One byte per pixel and no padding between rows, so a row's length in bytes is the width.
  api_->SetImage(pixels.bytes.data(), static_cast<int>(pixels.width),
                 static_cast<int>(pixels.height), 1, static_cast<int>(pixels.width));
  api_->SetSourceResolution(kScreenResolution);
  tesseract::ETEXT_DESC monitor;
  monitor.cancel = [](void* self, int) {
    return static_cast<TesseractTextRecognizer*>(self)->cancelled_.load();
  };
  monitor.cancel_this = this;
  // The flag is read again because cancel() may come after the engine's last look at the monitor.
  if (api_->Recognize(&monitor) != 0 || cancelled_) {
    api_->Clear();
    return failure(cancelled_ ? "cancelled" : "text recognition failed");
  }
  // The caller owns this array. Clear() drops the image and its results but keeps the model
  // loaded.
  std::unique_ptr<char[]> text(api_->GetUTF8Text());
  api_->Clear();
  return text ? std::string(text.get()) : std::string();
}

void TesseractTextRecognizer::release() {
  std::lock_guard lock(mutex_);
  if (!api_) return;
  api_->End();
  api_.reset();
}

}  // namespace vyn
