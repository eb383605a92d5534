// Shared test fixtures: temporary folders and a whole application running on
// the headless platform with a manual clock and no background threads.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "app/startup.h"
#include "platform/headless/headless_platform.h"
#include "support/test_images.h"

namespace vyn::testing {

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);

// `text` with the system's wording of an error at its end (": <wording> (os
// error N)") replaced by ": <os error>", so tests compare the step that failed,
// which is the same on every system, rather than the system's words. A JSON
// value has this done to every string in it.
std::string elide_os_error(const std::string& text);
Json elide_os_error(const Json& value);
void write_file(const std::filesystem::path& path, const std::string& text);

// An application started on the headless platform over a temporary data
// folder. Background loops do not run: tests call the tick functions.
class HeadlessApp {
 public:
  // Starts at once unless `start` is false (to prepare files or failures first).
  explicit HeadlessApp(bool start = true);
  ~HeadlessApp();

  // Runs start-up; returns false (and keeps the failure) when it is fatal.
  bool start();
  void restart();  // a new process over the same data folder

  // Runs a command. The outcome's kind tells answer, error or bridge error.
  DispatchOutcome invoke(std::string_view command, const Json& args = Json::object());
  // Runs a command that must succeed and returns its answer.
  Json ok(std::string_view command, const Json& args = Json::object());
  // Runs a command that must fail and returns its error JSON.
  Json err(std::string_view command, const Json& args = Json::object());

  // Manual unless a test asks, before start(), for the real loops.
  BackgroundLoops loops = BackgroundLoops::Manual;
  TempDir data_home;
  std::filesystem::path data_folder() const;
  ManualClock clock;
  // Images are read with the system's codec; their text is what a test
  // scripts here.
  ScriptedTextRecognizer text_recognizer;
  std::unique_ptr<HeadlessPlatform> os;
  std::unique_ptr<Application> app;
  std::ostringstream errors;  // what start-up wrote to standard error
  std::optional<StartupFailure> failure;
};

}  // namespace vyn::testing
