/*
 * Builds small image inputs byte by byte and supplies a scripted text recogniser. The PNG is
 * assembled from chunks, each framed with its length and checksum, so its claimed size can be huge
 * while the string stays tiny. The recogniser keeps its answers, counters and cancelled flag under
 * one mutex, so one thread can script or inspect it while another recognises.
 */
#include "support/test_images.h"

#include <array>

namespace vyn::testing {
namespace {

// Table-driven CRC-32 as PNG uses it, with the register inverted before and after; empty input
// gives 0.
uint32_t crc32(std::string_view bytes) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> entries{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      // Each entry is the effect of shifting one byte out of the register, bit by bit, so the loop
      // below takes a whole byte per step.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entries[n] = c;
    }
    return entries;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) c = table[(c ^ byte) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Most significant byte first, as PNG requires: 800 becomes 00 00 03 20.
void put_u32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// The length counts only the data, while the checksum covers the type and the data.
void put_chunk(std::string& out, std::string_view type, std::string_view data) {
  put_u32(out, static_cast<uint32_t>(data.size()));
  std::string typed(type);
  typed += data;
  out += typed;
  put_u32(out, crc32(typed));
}

}  // namespace

std::string png_header_only(uint32_t width, uint32_t height) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  put_u32(header, width);
  put_u32(header, height);
  // The explicit length keeps the zero bytes, at which a plain C string would end; IHDR then has
  // its required 13 bytes.
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, no interlace
  put_chunk(png, "IHDR", header);
  // The start of a deflate stream: a reader sees the header at the first
  // pixel data.
  put_chunk(png, "IDAT", std::string("\x78\x9c\x00\x00\x00\xff\xff", 7));
  put_chunk(png, "IEND", "");
  return png;
}

std::string base64_of(std::string_view bytes) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (size_t at = 0; at < bytes.size(); at += 3) {
    const size_t left = bytes.size() - at;
    const auto byte = [&](size_t index) {
      return uint32_t{static_cast<unsigned char>(bytes[at + index])};
    };
    // Missing bytes count as zero and their digits become '=': "M" (77) gives the indexes 19 and
    // 16, hence "TQ==".
    const uint32_t group =
        (byte(0) << 16) | (left > 1 ? byte(1) << 8 : 0) | (left > 2 ? byte(2) : 0);
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    text += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
    text += left > 2 ? kAlphabet[group & 63] : '=';
  }
  return text;
}

Outcome<std::string> ScriptedTextRecognizer::recognize(const GrayPixels& pixels) {
  std::lock_guard lock(mutex_);
  // Checked before counting, so recognitions() leaves out calls refused after cancel(). Nothing
  // here clears the flag again.
  if (cancelled_) return failure("cancelled");
  ++recognitions_;
  const auto found = answers_.find({pixels.width, pixels.height});
  return found == answers_.end() ? std::string() : found->second;
}

void ScriptedTextRecognizer::cancel() {
  std::lock_guard lock(mutex_);
  cancelled_ = true;
}

bool ScriptedTextRecognizer::is_cancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

void ScriptedTextRecognizer::release() {
  std::lock_guard lock(mutex_);
  ++releases_;
}

void ScriptedTextRecognizer::answer(uint32_t width, uint32_t height, std::string text) {
  std::lock_guard lock(mutex_);
  // Scripting the same size twice replaces the earlier text.
  answers_[{width, height}] = std::move(text);
}

int ScriptedTextRecognizer::recognitions() const {
  std::lock_guard lock(mutex_);
  return recognitions_;
}

int ScriptedTextRecognizer::releases() const {
  std::lock_guard lock(mutex_);
  return releases_;
}

}  // namespace vyn::testing
