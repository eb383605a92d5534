/*
 * Decodes images through the Windows Imaging Component and gives them back as PNG, BGRA or gray
 * pixels. Each public call goes through decode(), which turns the first frame into a 32-bit BGRA
 * bitmap held in memory; convert() then encodes it and its thumbnail with encode_png(), while
 * bgra_pixels() copies it out with pixels_of() and gray_pixels() builds on that copy. Failures
 * travel up as an ImageProblem whose kind tells a missing decoder, too many pixels and damaged
 * data apart. The calls share no state, but COM must be joined before decode() and left after the
 * last COM object is released.
 */
#include "platform/win32/imaging/wic_image_codec.h"

#include <objbase.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace vyn::win32 {
namespace {

using Microsoft::WRL::ComPtr;

// The calling thread in COM for the length of a call.
class ComScope {
 public:
  // Joining fails on a thread that is already in a single-threaded apartment; COM works there all
  // the same, and joined_ stays false. A repeated join returns S_FALSE, which counts as success
  // and must be balanced too.
  ComScope() : joined_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
  ~ComScope() {
    if (joined_) ::CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  bool joined_;
};

std::unexpected<ImageProblem> problem(ImageProblem::Kind kind, std::string text) {
  return std::unexpected(ImageProblem{kind, std::move(text)});
}

// Names the step that failed and its code, as in "reading the header failed (0x80004005)". The
// code takes 10 characters and a terminator, within the 16.
std::unexpected<ImageProblem> damaged(const char* step, HRESULT result) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(result));
  return problem(ImageProblem::Kind::Damaged, std::string(step) + " failed (" + code + ")");
}

const GUID& container_of(ImageFormat format) {
  switch (format) {
    case ImageFormat::Png:
      return GUID_ContainerFormatPng;
    case ImageFormat::Jpeg:
      return GUID_ContainerFormatJpeg;
    case ImageFormat::Gif:
      return GUID_ContainerFormatGif;
    case ImageFormat::Bmp:
      return GUID_ContainerFormatBmp;
    case ImageFormat::WebP:
      return GUID_ContainerFormatWebp;
    case ImageFormat::Tiff:
      return GUID_ContainerFormatTiff;
  }
  // Reached only by a value outside the enumeration, since each named format returns above.
  return GUID_ContainerFormatPng;
}

// A decoded first frame, its pixels in memory as 32-bit BGRA.
struct Frame {
  // Kept with the bitmap because convert() needs the same factory again for its encoders and its
  // scaler.
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IWICBitmap> bitmap;
  UINT width = 0;
  UINT height = 0;
};

std::expected<Frame, ImageProblem> decode(std::string_view encoded, ImageFormat format,
                                          uint64_t max_pixels) {
  Frame frame;
  HRESULT result = ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_PPV_ARGS(&frame.factory));
  if (FAILED(result)) {
    return problem(ImageProblem::Kind::Unavailable, "the Windows Imaging Component is missing");
  }
  ComPtr<IWICStream> stream;
  // The stream reads the caller's bytes in place and does not copy them, so `encoded` must stay
  // valid until the pixels are decoded below. The const_cast only meets the signature, as the
  // stream is just read from.
  if (FAILED(result = frame.factory->CreateStream(&stream)) ||
      FAILED(result = stream->InitializeFromMemory(
                 reinterpret_cast<BYTE*>(const_cast<char*>(encoded.data())),
                 static_cast<DWORD>(encoded.size())))) {
    return damaged("reading the data", result);
  }
  ComPtr<IWICBitmapDecoder> decoder;
  // A failure here concerns the system and not the data: a codec such as WebP's may not be
  // installed. Hence Unavailable and not Damaged.
  if (FAILED(result = frame.factory->CreateDecoder(container_of(format), nullptr, &decoder))) {
    return problem(ImageProblem::Kind::Unavailable,
                   "no " + std::string(display_name_of(format)) + " decoder on this system");
  }
  if (FAILED(result = decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand))) {
    return damaged("reading the header", result);
  }
  ComPtr<IWICBitmapFrameDecode> first;
  if (FAILED(result = decoder->GetFrame(0, &first))) return damaged("reading the frame", result);
  if (FAILED(result = first->GetSize(&frame.width, &frame.height))) {
    return damaged("reading the size", result);
  }
  if (frame.width == 0 || frame.height == 0) {
    return problem(ImageProblem::Kind::Damaged, "an image without pixels");
  }
  // Multiplied in 64 bits: 70000 x 70000 is 4,900,000,000, which would wrap to 605,032,704 in 32
  // bits and could slip under the limit. An image of exactly max_pixels passes.
  if (static_cast<uint64_t>(frame.width) * frame.height > max_pixels) {
    return problem(ImageProblem::Kind::TooLarge,
                   too_many_pixels_text(frame.width, frame.height, max_pixels));
  }
  // Brings palette, gray and other layouts to one format, so the code after this handles only four
  // bytes per pixel.
  ComPtr<IWICFormatConverter> converter;
  if (FAILED(result = frame.factory->CreateFormatConverter(&converter)) ||
      FAILED(result = converter->Initialize(first.Get(), GUID_WICPixelFormat32bppBGRA,
                                            WICBitmapDitherTypeNone, nullptr, 0,
                                            WICBitmapPaletteTypeCustom))) {
    return damaged("converting the pixels", result);
  }
  // Decodes every pixel now: a damaged image fails here, not later.
  if (FAILED(result = frame.factory->CreateBitmapFromSource(converter.Get(), WICBitmapCacheOnLoad,
                                                            &frame.bitmap))) {
    return damaged("decoding the pixels", result);
  }
  // The bitmap holds its own copy of the pixels, so the stream, the decoder and the caller's bytes
  // are no longer needed.
  return frame;
}

std::expected<std::string, ImageProblem> encode_png(IWICImagingFactory* factory,
                                                    IWICBitmapSource* source, UINT width,
                                                    UINT height) {
  ComPtr<IStream> out;
  // TRUE ties the memory block to the stream: it is freed with `out`, so the bytes must be copied
  // before this function returns.
  HRESULT result = ::CreateStreamOnHGlobal(nullptr, TRUE, &out);
  if (FAILED(result)) return damaged("making room for the PNG", result);
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  // A variable and not the constant, because SetPixelFormat() may write back the closest format
  // the encoder supports.
  WICPixelFormatGUID pixel_format = GUID_WICPixelFormat32bppBGRA;
  // The steps must run in this order, the frame committed before its encoder. The chain stops at
  // the first failure, and `result` then holds that step's code.
  if (FAILED(result = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) ||
      FAILED(result = encoder->Initialize(out.Get(), WICBitmapEncoderNoCache)) ||
      FAILED(result = encoder->CreateNewFrame(&frame, nullptr)) ||
      FAILED(result = frame->Initialize(nullptr)) ||
      FAILED(result = frame->SetSize(width, height)) ||
      FAILED(result = frame->SetPixelFormat(&pixel_format)) ||
      FAILED(result = frame->WriteSource(source, nullptr)) || FAILED(result = frame->Commit()) ||
      FAILED(result = encoder->Commit())) {
    return damaged("writing the PNG", result);
  }
  HGLOBAL memory = nullptr;
  if (FAILED(result = ::GetHGlobalFromStream(out.Get(), &memory))) {
    return damaged("reading the PNG back", result);
  }
  // The size is taken from the stream, as the memory block may be larger than the PNG written into
  // it.
  STATSTG stat{};
  (void)out->Stat(&stat, STATFLAG_NONAME);
  const auto* bytes = static_cast<const char*>(::GlobalLock(memory));
  std::string png(bytes, static_cast<size_t>(stat.cbSize.QuadPart));
  ::GlobalUnlock(memory);
  return png;
}

std::expected<BgraPixels, ImageProblem> pixels_of(const Frame& frame) {
  BgraPixels pixels{frame.width, frame.height, {}};
  pixels.bytes.resize(static_cast<size_t>(frame.width) * frame.height * 4);
  // A null rectangle means the whole image. The row length of width * 4 leaves no padding, as
  // BgraPixels requires.
  const HRESULT result = frame.bitmap->CopyPixels(
      nullptr, frame.width * 4, static_cast<UINT>(pixels.bytes.size()), pixels.bytes.data());
  if (FAILED(result)) return damaged("reading the pixels", result);
  return pixels;
}

}  // namespace

std::expected<ConvertedImage, ImageProblem> WicImageCodec::convert(std::string_view encoded,
                                                                   ImageFormat format,
                                                                   uint64_t max_pixels,
                                                                   uint32_t thumbnail_side) {
  // Declared first so that it is destroyed last: the COM pointers in `frame` and below are
  // released before the thread leaves COM.
  ComScope com;
  auto frame = decode(encoded, format, max_pixels);
  if (!frame) return std::unexpected(frame.error());
  ConvertedImage converted;
  converted.width = frame->width;
  converted.height = frame->height;
  // A PNG is kept as it came: every byte, and so every pixel, stays.
  if (format == ImageFormat::Png) {
    converted.png = std::string(encoded);
  } else {
    auto png = encode_png(frame->factory.Get(), frame->bitmap.Get(), frame->width, frame->height);
    if (!png) return std::unexpected(png.error());
    converted.png = std::move(*png);
  }
  // A side of 0 asks for no thumbnail, and thumbnail_png stays empty.
  if (thumbnail_side == 0) return converted;
  const auto scaled = thumbnail_size(converted.width, converted.height, thumbnail_side);
  // Without a scaled size the full PNG serves as the thumbnail, and nothing is encoded twice.
  if (!scaled) {
    converted.thumbnail_png = converted.png;
    return converted;
  }
  const UINT width = scaled->width;
  const UINT height = scaled->height;
  ComPtr<IWICBitmapScaler> scaler;
  HRESULT result = frame->factory->CreateBitmapScaler(&scaler);
  if (FAILED(result) || FAILED(result = scaler->Initialize(frame->bitmap.Get(), width, height,
                                                           WICBitmapInterpolationModeFant))) {
    return damaged("scaling the thumbnail", result);
  }
  // The scaler computes its rows only as the encoder pulls them, so the decoded bitmap must still
  // be alive here.
  auto thumbnail = encode_png(frame->factory.Get(), scaler.Get(), width, height);
  if (!thumbnail) return std::unexpected(thumbnail.error());
  converted.thumbnail_png = std::move(*thumbnail);
  return converted;
}

std::expected<BgraPixels, ImageProblem> WicImageCodec::bgra_pixels(std::string_view encoded,
                                                                   ImageFormat format,
                                                                   uint64_t max_pixels) {
  ComScope com;
  auto frame = decode(encoded, format, max_pixels);
  if (!frame) return std::unexpected(frame.error());
  return pixels_of(*frame);
}

std::expected<GrayPixels, ImageProblem> WicImageCodec::gray_pixels(std::string_view png,
                                                                   uint64_t max_pixels) {
  auto pixels = bgra_pixels(png, ImageFormat::Png, max_pixels);
  if (!pixels) return std::unexpected(pixels.error());
  GrayPixels gray{pixels->width, pixels->height, {}};
  gray.bytes.resize(static_cast<size_t>(pixels->width) * pixels->height);
  // One gray byte for each four-byte pixel: gray byte 5 comes from bytes 20 to 23.
  for (size_t at = 0; at < gray.bytes.size(); ++at) {
    const unsigned char* pixel = pixels->bytes.data() + at * 4;
    // ITU-R BT.601 weights, in fixed point; transparency reads as white paper.
    unsigned luma = (114u * pixel[0] + 587u * pixel[1] + 299u * pixel[2] + 500u) / 1000u;
    // Blends with white by alpha, the 127 rounding to nearest. Pure red has luma (299 * 255 + 500)
    // / 1000 = 76; opaque it stays 76, with alpha 128 it becomes (76 * 128 + 255 * 127 + 127) /
    // 255 = 165, and with alpha 0 any colour gives 255.
    luma = (luma * pixel[3] + 255u * (255u - pixel[3]) + 127u) / 255u;
    gray.bytes[at] = static_cast<unsigned char>(luma);
  }
  return gray;
}

}  // namespace vyn::win32
