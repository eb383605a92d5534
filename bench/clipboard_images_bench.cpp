// Benchmarks of images in the clipboard history:
// - the capture of a 3840 × 2160 screenshot from the clipboard (one watcher
//   tick: sniffing, the header's size, the decode, the thumbnail, the hash,
//   both files written durably, the history saved, the event) against its
//   floor with the same library, GdkPixbuf: decoding the PNG, writing it
//   durably, scaling and encoding a 256-pixel thumbnail and writing that;
// - what recognising the text of images on a thread of the lowest priority
//   does to captures and commands running at the same time (run pinned to
//   one processor, so both compete for it: `taskset -c 0`);
// - what the recognition loop costs once no image waits: its threads'
//   context switches over ten idle seconds.
//
// Run: ninja -C build clipboard_images_bench && taskset -c 0 ./build/clipboard_images_bench
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "app/startup.h"
#include "common/files.h"
#include "common/sha256.h"
#include "platform/headless/headless_platform.h"
#include "platform/linux/pixbuf_image_codec.h"
#include "platform/linux/tesseract_text_recognizer.h"
#include "services/clipboard_service/clipboard_watcher.h"
#include "services/clipboard_service/image_text_recognition.h"

namespace vyn {
namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A screen of windows: flat panels, title bars, lines of "text" and a
// photograph-like gradient, encoded as a PNG the way screenshot tools do.
// `seed` makes each different.
std::string screenshot_png(int width, int height, uint32_t seed = 0) {
  GdkPixbuf* screen = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
  const int stride = gdk_pixbuf_get_rowstride(screen);
  guchar* pixels = gdk_pixbuf_get_pixels(screen);
  std::mt19937 random(42 + seed);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      guchar* pixel = pixels + y * stride + x * 4;
      const bool panel = (x / 960 + y / 540) % 2 == 0;
      const bool title_bar = y % 540 < 32;
      const bool text_line =
          y % 24 < 10 && y % 540 > 60 && x % 960 > 40 && x % 960 < 40 + (y * 7 % 700);
      const bool photo = x > width / 2 && y > height / 2;
      guchar r = panel ? 245 : 30, g = panel ? 245 : 32, b = panel ? 247 : 36;
      if (title_bar) r = 60, g = 70, b = 200;
      if (text_line) r = g = b = panel ? 40 : 220;
      if (photo) {
        r = static_cast<guchar>((x * 255 / width + random() % 8) & 0xFF);
        g = static_cast<guchar>((y * 255 / height + random() % 8) & 0xFF);
        b = static_cast<guchar>(128 + random() % 16);
      }
      pixel[0] = r, pixel[1] = g, pixel[2] = b, pixel[3] = 255;
    }
  }
  gchar* buffer = nullptr;
  gsize length = 0;
  gdk_pixbuf_save_to_buffer(screen, &buffer, &length, "png", nullptr, nullptr);
  std::string png(buffer, length);
  g_free(buffer);
  g_object_unref(screen);
  return png;
}

std::filesystem::path temporary_folder() {
  char pattern[] = "/tmp/vyn-bench-XXXXXX";
  return mkdtemp(pattern);
}

// The application on the headless platform with GdkPixbuf, over a fresh
// data folder; background loops as asked.
class Fixture {
 public:
  explicit Fixture(TextRecognizer& recognizer = TextRecognizer::none(),
                   BackgroundLoops loops = BackgroundLoops::Manual)
      : home_(temporary_folder()) {
    os_ = std::make_unique<HeadlessPlatform>(clock_, FileSystem::real(), codec_, recognizer);
    os_->set_application_data_folder(home_ / "com.vyn.productivity");
    os_->set_event_log_limit(0);
    std::ostringstream errors;
    app_ = std::move(*Application::start(os_->platform(), errors, loops));
  }
  ~Fixture() {
    app_->stop_background_loops();
    app_.reset();
    std::filesystem::remove_all(home_);
  }
  HeadlessPlatform& os() { return *os_; }
  Application& app() { return *app_; }
  const std::filesystem::path& home() const { return home_; }

 private:
  std::filesystem::path home_;
  ManualClock clock_;
  PixbufImageCodec codec_;
  std::unique_ptr<HeadlessPlatform> os_;
  std::unique_ptr<Application> app_;
};

// The floor: what any capture of the image must do, with the same library.
void floor_work(const std::string& png, const std::filesystem::path& folder) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr);
  gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* image = gdk_pixbuf_loader_get_pixbuf(loader);
  (void)replace_file(FileSystem::real(), folder / "image.png", png);
  const int width = gdk_pixbuf_get_width(image);
  const int height = gdk_pixbuf_get_height(image);
  GdkPixbuf* small =
      gdk_pixbuf_scale_simple(image, 256, std::max(1, height * 256 / width), GDK_INTERP_BILINEAR);
  gchar* buffer = nullptr;
  gsize length = 0;
  gdk_pixbuf_save_to_buffer(small, &buffer, &length, "png", nullptr, nullptr);
  (void)replace_file(FileSystem::real(), folder / "thumbnail.png",
                     std::string_view(buffer, length));
  g_free(buffer);
  g_object_unref(small);
  g_object_unref(loader);
}

// One capture and one floor per iteration, interleaved; the counters are
// the medians in milliseconds and their ratio.
void BM_ScreenshotCaptureAgainstFloor(benchmark::State& state) {
  const std::string png = screenshot_png(3840, 2160);
  Fixture fixture;
  const std::filesystem::path floor_folder = fixture.home() / "floor";
  std::filesystem::create_directories(floor_folder);
  std::vector<double> capture_ms;
  std::vector<double> floor_ms;
  for (auto _ : state) {
    state.PauseTiming();
    // The history forgets the image, so the tick captures it anew.
    (void)fixture.app().dispatcher().dispatch("clear_clipboard_history", Json::object());
    fixture.os().set_clipboard_image(png, "image/png");
    state.ResumeTiming();
    const auto started = Clock::now();
    clipboard_watch_tick(fixture.app().context());
    capture_ms.push_back(ms_since(started));
    const auto floor_started = Clock::now();
    floor_work(png, floor_folder);
    floor_ms.push_back(ms_since(floor_started));
  }
  const double capture = median(capture_ms);
  const double floor = median(floor_ms);
  state.counters["png_bytes"] = static_cast<double>(png.size());
  state.counters["capture_ms"] = capture;
  state.counters["floor_ms"] = floor;
  state.counters["ratio"] = floor > 0 ? capture / floor : 0;
}
BENCHMARK(BM_ScreenshotCaptureAgainstFloor)->Iterations(10)->Unit(benchmark::kMillisecond);

// Captures of new texts and "get_clipboard_history" commands, each timed,
// while recognition works through four 4K screenshots (arg 1) or while
// nothing else runs (arg 0). Pinned to one processor (taskset -c 0), the
// recognition thread, at SCHED_IDLE, only gets what the measured work
// leaves.
void BM_CaptureAndCommandWhileRecognising(benchmark::State& state) {
  const bool recognising = state.range(0) == 1;
  TesseractTextRecognizer recognizer;
  Fixture fixture(recognizer);
  for (uint32_t image = 0; recognising && image < 4; ++image) {
    fixture.os().set_clipboard_image(screenshot_png(3840, 2160, image), "image/png");
    clipboard_watch_tick(fixture.app().context());
  }
  std::atomic<bool> stop = false;
  std::atomic<int> recognised = 0;
  std::thread loop;
  if (recognising) {
    loop = std::thread([&] {
      while (!stop && recognition_tick(fixture.app().context())) ++recognised;
    });
    // The engine is at work before the first measurement.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  std::vector<double> capture_ms;
  std::vector<double> command_ms;
  int round = 0;
  for (auto _ : state) {
    fixture.os().set_clipboard("text number " + std::to_string(round++));
    const auto started = Clock::now();
    clipboard_watch_tick(fixture.app().context());
    capture_ms.push_back(ms_since(started));
    const auto command_started = Clock::now();
    benchmark::DoNotOptimize(
        fixture.app().dispatcher().dispatch("get_clipboard_history", Json::object()));
    command_ms.push_back(ms_since(command_started));
  }
  const int done_while_measured = recognised.load();
  stop = true;
  recognizer.cancel();
  if (loop.joinable()) loop.join();
  std::vector<double> sorted = capture_ms;
  std::sort(sorted.begin(), sorted.end());
  state.counters["capture_ms"] = median(capture_ms);
  state.counters["capture_p99_ms"] = sorted.empty() ? 0 : sorted[sorted.size() * 99 / 100];
  state.counters["command_ms"] = median(command_ms);
  state.counters["images_recognised"] = done_while_measured;
}
BENCHMARK(BM_CaptureAndCommandWhileRecognising)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(400)
    ->Unit(benchmark::kMillisecond);

// The context switches so far of the threads that run at SCHED_IDLE: the
// recognition loop's, and the engine's helpers, which inherit it.
uint64_t idle_threads_switches() {
  uint64_t switches = 0;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return 0;
  while (dirent* entry = readdir(tasks)) {
    const int tid = std::atoi(entry->d_name);
    if (tid <= 0 || sched_getscheduler(tid) != SCHED_IDLE) continue;
    std::ifstream status("/proc/self/task/" + std::string(entry->d_name) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("voluntary_ctxt_switches:") ||
          line.starts_with("nonvoluntary_ctxt_switches:")) {
        switches += std::stoull(line.substr(line.find(':') + 1));
      }
    }
  }
  closedir(tasks);
  return switches;
}

// The application with its loops running recognises one screenshot, then
// idles ten seconds: the counter is how often its recognition threads ran
// meanwhile.
void BM_RecognitionIdle(benchmark::State& state) {
  TesseractTextRecognizer recognizer;
  Fixture fixture(recognizer, BackgroundLoops::Run);
  fixture.os().set_clipboard_image(screenshot_png(1920, 1080, 7), "image/png");
  const auto recognised = [&] {
    const Json items =
        fixture.app().dispatcher().dispatch("get_clipboard_history", Json::object()).value.tree();
    return !items.empty() && !items[0]["image"]["recognizedText"].is_null();
  };
  for (int wait = 0; wait < 600 && !recognised(); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The loop has seen that nothing waits and let go of the engine.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (auto _ : state) {
    const uint64_t before = idle_threads_switches();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    state.counters["switches_in_10s"] = static_cast<double>(idle_threads_switches() - before);
  }
  state.counters["recognised"] = recognised();
}
BENCHMARK(BM_RecognitionIdle)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace vyn

BENCHMARK_MAIN();
