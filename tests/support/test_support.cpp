/*
 * Builds the surroundings of a test: a scratch folder, file helpers and an application on the
 * headless platform. HeadlessApp makes the platform first, points it at a folder inside its own
 * TempDir and then starts the application, which commands reach through the dispatcher. Start-up
 * text gathers in `errors`, and a fatal start leaves its cause in `failure`. A restart replaces
 * both application and platform but keeps the folder, so saved data carries over.
 */
#include "support/test_support.h"

#include <fstream>
#include <random>
#include <regex>
#include <sstream>

#include "platform/application_id.h"

namespace vyn::testing {

TempDir::TempDir() {
  std::random_device random;
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    path_ = base / ("vyn-test-" + std::to_string(random()) + std::to_string(random()));
    // create_directory answers false when the folder already exists, and then another name is
    // drawn; real failures throw, so the loop does not spin on them.
    if (std::filesystem::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  // The error_code overloads keep file system errors from throwing out of the destructor. An error
  // ends the walk, but the removal is still tried.
  std::error_code error;
  // Tests may have taken write permission away; give it back first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
  }
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, error);
  std::filesystem::remove_all(path_, error);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string elide_os_error(const std::string& text) {
  // The wording may hold no colon, so the match starts at the last ": " before it: "read a: Access
  // denied (os error 5)" becomes "read a: <os error>".
  static const std::regex kOsError(R"(: [^:]+ \(os error [0-9]+\)$)");
  return std::regex_replace(text, kOsError, ": <os error>");
}

// Descends through arrays and objects on a copy. Object keys, numbers, booleans and null stay as
// they are.
Json elide_os_error(const Json& value) {
  if (value.is_string()) return elide_os_error(value.get<std::string>());
  if (!value.is_structured()) return value;
  Json copy = value;
  for (auto& item : copy.items()) item.value() = elide_os_error(item.value());
  return copy;
}

void write_file(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
}

HeadlessApp::HeadlessApp(bool start_now) {
  os = std::make_unique<HeadlessPlatform>(clock, FileSystem::real(), system_image_codec(),
                                          text_recognizer);
  os->set_application_data_folder(data_home.path() / kApplicationId);
  if (start_now) {
    // A fatal ASSERT cannot be used in a constructor, so a failed start is only recorded here and
    // `app` stays null.
    EXPECT_TRUE(start()) << errors.str();
  }
}

// Members are destroyed in reverse order, so without this `errors`, which start-up was given,
// would go before the application.
HeadlessApp::~HeadlessApp() { app.reset(); }

std::filesystem::path HeadlessApp::data_folder() const { return data_home.path() / kApplicationId; }

bool HeadlessApp::start() {
  auto started = Application::start(os->platform(), errors, loops);
  if (!started) {
    failure = started.error();
    return false;
  }
  app = std::move(*started);
  return true;
}

void HeadlessApp::restart() {
  // The application goes before the platform it was started on is replaced.
  app.reset();
  // Asked of the old platform while it still exists, so a folder set by the test survives the
  // restart.
  auto folder = os->application_data_folder();
  os = std::make_unique<HeadlessPlatform>(clock, FileSystem::real(), system_image_codec(),
                                          text_recognizer);
  os->set_application_data_folder(folder);
  errors.str("");
  ASSERT_TRUE(start()) << errors.str();
}

// Needs a successful start(), since `app` is dereferenced unchecked.
DispatchOutcome HeadlessApp::invoke(std::string_view command, const Json& args) {
  return app->dispatcher().dispatch(command, args);
}

// A wrong kind marks the test as failed but does not stop it; the value is returned either way.
Json HeadlessApp::ok(std::string_view command, const Json& args) {
  DispatchOutcome outcome = invoke(command, args);
  EXPECT_EQ(outcome.kind, DispatchOutcome::Kind::Ok)
      << command << " " << args.dump() << " answered " << outcome.value.text();
  return outcome.value.tree();
}

Json HeadlessApp::err(std::string_view command, const Json& args) {
  DispatchOutcome outcome = invoke(command, args);
  EXPECT_EQ(outcome.kind, DispatchOutcome::Kind::Error)
      << command << " " << args.dump() << " answered " << outcome.value.text();
  return outcome.value.tree();
}

}  // namespace vyn::testing
