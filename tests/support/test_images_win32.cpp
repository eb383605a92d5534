// The test pictures of the Windows builds, made with the Windows Imaging
// Component.
#include <objbase.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <stdexcept>

#include "platform/win32/imaging/wic_image_codec.h"
#include "support/test_images.h"

namespace vyn::testing {
namespace {

using Microsoft::WRL::ComPtr;

// Turns a failing HRESULT into an exception naming the step, such as "WIC: encoder". FAILED looks
// at the severity only, so success codes like S_FALSE pass.
void check(HRESULT result, const char* step) {
  if (FAILED(result)) throw std::runtime_error(std::string("WIC: ") + step);
}

}  // namespace

// The codec is built on the first call and lives until the program exits, so callers share one
// object and may keep the reference.
ImageCodec& system_image_codec() {
  static win32::WicImageCodec codec;
  return codec;
}

std::string solid_image(ImageFormat format, uint32_t width, uint32_t height, uint32_t rgb) {
  // A thread already in the multithreaded apartment gets S_FALSE, which counts as success and
  // needs its own CoUninitialize. A single-threaded one gets a failure that must not be balanced,
  // so `joined` remembers which it was.
  const bool joined = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  std::string bytes;
  {
    // The COM pointers live in this inner scope so that they are released before CoUninitialize
    // below.
    ComPtr<IWICImagingFactory> factory;
    check(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                             IID_PPV_ARGS(&factory)),
          "factory");
    // Widening `width` first makes the whole product a size_t; in 32 bits a large picture would
    // wrap.
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t at = 0; at < pixels.size(); at += 4) {
      // The bytes go blue, green, red, alpha: an `rgb` of 0x112233 is stored as 33 22 11 FF.
      pixels[at] = rgb & 0xFF;
      pixels[at + 1] = (rgb >> 8) & 0xFF;
      pixels[at + 2] = (rgb >> 16) & 0xFF;
      pixels[at + 3] = 0xFF;
    }
    ComPtr<IWICBitmap> bitmap;
    check(factory->CreateBitmapFromMemory(width, height, GUID_WICPixelFormat32bppBGRA, width * 4,
                                          static_cast<UINT>(pixels.size()), pixels.data(), &bitmap),
          "bitmap");
    const GUID* container = format == ImageFormat::Png    ? &GUID_ContainerFormatPng
                            : format == ImageFormat::Jpeg ? &GUID_ContainerFormatJpeg
                            : format == ImageFormat::Bmp  ? &GUID_ContainerFormatBmp
                            : format == ImageFormat::Tiff ? &GUID_ContainerFormatTiff
                            : format == ImageFormat::Gif  ? &GUID_ContainerFormatGif
                                                          : nullptr;
    if (container == nullptr) throw std::runtime_error("WIC writes no such test picture");
    ComPtr<IStream> out;
    // TRUE lets the stream free its memory block on its last release, so the block is not freed
    // here and its bytes must be copied out while `out` lives.
    check(::CreateStreamOnHGlobal(nullptr, TRUE, &out), "stream");
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> frame;
    check(factory->CreateEncoder(*container, nullptr, &encoder), "encoder");
    check(encoder->Initialize(out.Get(), WICBitmapEncoderNoCache), "encoder start");
    check(encoder->CreateNewFrame(&frame, nullptr), "frame");
    check(frame->Initialize(nullptr), "frame start");
    check(frame->SetSize(width, height), "size");
    // SetPixelFormat writes back the format the encoder will really take, so the converter must be
    // set up after it, from this variable.
    WICPixelFormatGUID pixel_format = GUID_WICPixelFormat32bppBGRA;
    check(frame->SetPixelFormat(&pixel_format), "pixel format");
    // A format that takes no alpha (JPEG, BMP) names the one it takes.
    ComPtr<IWICFormatConverter> converter;
    check(factory->CreateFormatConverter(&converter), "converter");
    check(converter->Initialize(bitmap.Get(), pixel_format, WICBitmapDitherTypeNone, nullptr, 0,
                                WICBitmapPaletteTypeMedianCut),
          "conversion");
    check(frame->WriteSource(converter.Get(), nullptr), "pixels");
    // The frame has to be committed before its encoder; only after both does the stream hold a
    // complete picture.
    check(frame->Commit(), "frame end");
    check(encoder->Commit(), "encoder end");
    HGLOBAL memory = nullptr;
    check(::GetHGlobalFromStream(out.Get(), &memory), "memory");
    // The memory block can be larger than what was written to it, so the length comes from the
    // stream.
    STATSTG stat{};
    check(out->Stat(&stat, STATFLAG_NONAME), "stat");
    const auto* data = static_cast<const char*>(::GlobalLock(memory));
    bytes.assign(data, static_cast<size_t>(stat.cbSize.QuadPart));
    ::GlobalUnlock(memory);
  }
  if (joined) ::CoUninitialize();
  return bytes;
}

std::string solid_png(uint32_t width, uint32_t height, uint32_t rgb) {
  return solid_image(ImageFormat::Png, width, height, rgb);
}

}  // namespace vyn::testing
