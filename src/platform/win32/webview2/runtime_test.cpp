// Finding the runtime through the registry as its installer records it,
// loading its library and calling its environment-creation export (a
// stand-in library built for the test), and the words used when it is
// missing.
#include "platform/win32/webview2/runtime.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/win32/webview2/com.h"
#include "platform/win32/webview2/wide_text.h"

namespace vyn::win32::webview2 {
namespace {

namespace fs = std::filesystem;

// A private registry key and folder per test, removed afterwards.
class RuntimeTest : public ::testing::Test {
 protected:
  // The process id and the test's name make the key and folder unique, so test programs running
  // side by side do not delete each other's data.
  void SetUp() override {
    const std::wstring unique =
        std::to_wstring(::GetCurrentProcessId()) + L"-" +
        wide(::testing::UnitTest::GetInstance()->current_test_info()->name());
    key = L"Software\\VynTest\\webview2-" + unique;
    folder = fs::temp_directory_path() / (L"vyn-webview2-" + unique);
    fs::create_directories(folder);
  }
  void TearDown() override {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    std::error_code ignored;
    // The overload with an error code does not throw on a failed removal. Windows will not delete
    // a DLL that is still loaded, and load_runtime leaves its library loaded.
    fs::remove_all(folder, ignored);
  }

  // A place recording `value` as the runtime's folder.
  RegistryPlace record(const std::wstring& name, const std::wstring& value) {
    const std::wstring subkey = key + L"\\" + name;
    HKEY created = nullptr;
    // The key is created in the 32-bit view because read_string opens that view.
    EXPECT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, nullptr, 0,
                                KEY_WRITE | KEY_WOW64_32KEY, nullptr, &created, nullptr),
              ERROR_SUCCESS);
    // The size of a REG_SZ value is in bytes and includes the terminator, so an empty text is
    // written as 2 bytes. read_string therefore gets past its size check and returns an empty
    // string, which find_installed_runtime then skips.
    EXPECT_EQ(::RegSetValueExW(created, L"EBWebView", 0, REG_SZ,
                               reinterpret_cast<const BYTE*>(value.c_str()),
                               static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    ::RegCloseKey(created);
    return {HKEY_CURRENT_USER, subkey};
  }

  // A runtime folder holding `library` (copied) as its embedded browser library.
  fs::path runtime_folder(const std::string& version, const fs::path& library) {
    // Builds the same folder layout that find_installed_runtime appends to a recorded folder. The
    // file is copied under the real library's name, so the code under test needs no special case.
    const fs::path root = folder / version;
    fs::create_directories(root / "EBWebView" / "x64");
    fs::copy_file(library, root / "EBWebView" / "x64" / "EmbeddedBrowserWebView.dll");
    return root;
  }

  std::wstring key;
  fs::path folder;
};

fs::path fake_library() {
  wchar_t path[MAX_PATH];
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  return fs::path(path).parent_path() / "vyn_webview2_fake_runtime.dll";
}

TEST_F(RuntimeTest, TheInstalledRuntimeIsFoundWhereItsInstallerRecordedIt) {
  const fs::path good = runtime_folder("120.0.2210.91", fake_library());
  fs::create_directories(folder / "119.0.0.0");  // left behind without its library
  // A case lists what is recorded, in search order, and the folder that should be found. The place
  // names are only subkeys of the test's private key; both lie under HKEY_CURRENT_USER, so no case
  // needs rights to the machine's key.
  struct Case {
    const char* name;
    std::vector<std::pair<std::wstring, std::wstring>> recorded;  // place name → folder
    std::optional<fs::path> found;
  };
  const Case cases[] = {
      {"nothing recorded", {}, std::nullopt},
      {"an empty value", {{L"machine", L""}}, std::nullopt},
      {"a folder without its library",
       {{L"machine", (folder / "119.0.0.0").wstring()}},
       std::nullopt},
      {"a missing folder", {{L"machine", (folder / "gone").wstring()}}, std::nullopt},
      {"per machine", {{L"machine", good.wstring()}}, good},
      {"with a trailing separator", {{L"machine", good.wstring() + L"\\"}}, good},
      {"per user after a stale machine entry",
       {{L"machine", (folder / "119.0.0.0").wstring()}, {L"user", good.wstring()}},
       good},
  };
  // Each case starts by deleting the whole key, or the "machine" entry of the case before would
  // still be there.
  for (const Case& c : cases) {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    std::vector<RegistryPlace> places;
    for (const auto& [name, value] : c.recorded) places.push_back(record(name, value));
    // A place with nothing recorded at all is passed over too.
    places.push_back({HKEY_CURRENT_USER, key + L"\\never-written"});
    std::optional<RuntimeLocation> location = find_installed_runtime(places);
    // An assertion rather than an expectation, because the lines below dereference both optionals
    // once the location is known to be set.
    ASSERT_EQ(location.has_value(), c.found.has_value()) << c.name;
    if (!location) continue;
    // Compared with the folder without its separator, so the trailing-separator case also proves
    // that it was trimmed.
    EXPECT_EQ(fs::path(location->folder), *c.found) << c.name;
    EXPECT_EQ(fs::path(location->library),
              *c.found / "EBWebView" / "x64" / "EmbeddedBrowserWebView.dll")
        << c.name;
  }
}

TEST_F(RuntimeTest, TheRealPlacesAreTheClientStateKeysOfTheRuntime) {
  const std::vector<RegistryPlace> places = installed_runtime_places();
  // The size is asserted first because the next lines index both elements; their order is what
  // makes a per-machine runtime win over a per-user one.
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[0].root, HKEY_LOCAL_MACHINE);
  EXPECT_EQ(places[1].root, HKEY_CURRENT_USER);
  for (const RegistryPlace& place : places) {
    EXPECT_EQ(place.subkey,
              L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\"
              L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}");
  }
}

TEST_F(RuntimeTest, TheLibrarysExportIsCalledAsThePublicLoadersCallIt) {
  const fs::path root = runtime_folder("120.0.2210.91", fake_library());
  const std::vector<RegistryPlace> places{record(L"user", root.wstring())};
  std::optional<RuntimeLocation> location = find_installed_runtime(places);
  ASSERT_TRUE(location.has_value());
  auto create = load_runtime(*location);
  ASSERT_TRUE(create.has_value()) << create.error().detail;

  HRESULT answered = S_OK;
  auto handler =
      Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
              ICoreWebView2Environment*>::create([&](HRESULT result, ICoreWebView2Environment*) {
        answered = result;
        return S_OK;
      });
  const std::wstring data = (folder / "user data").wstring();
  (void)(*create)(true, 0, data.c_str(), nullptr, handler.get());
  // The running instance checked, the installed kind (0), no options.
  EXPECT_EQ(answered, MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x8000));
  // Looks up the module by its full path, which finds this test's copy. It succeeds only because
  // load_runtime has not freed the library, and it adds no reference of its own.
  HMODULE library = ::GetModuleHandleW(location->library.c_str());
  ASSERT_NE(library, nullptr);
  using LastFolder = const wchar_t* (*)();
  auto last_folder = reinterpret_cast<LastFolder>(
      reinterpret_cast<void*>(::GetProcAddress(library, "LastUserDataFolder")));
  ASSERT_NE(last_folder, nullptr);
  // Shows that the folder reached the export as its third argument, unchanged, including the space
  // in its name.
  EXPECT_EQ(std::wstring(last_folder()), data);
}

TEST_F(RuntimeTest, ALibraryThatWillNotLoadOrHasNoExportIsABrokenRuntime) {
  // The temporary stream is closed at the end of this statement, so the file is complete before it
  // is loaded.
  std::ofstream(folder / "not-a-library.dll") << "MZ but nothing else";
  auto unloadable = load_runtime({folder.wstring(), (folder / "not-a-library.dll").wstring()});
  ASSERT_FALSE(unloadable.has_value());
  EXPECT_EQ(unloadable.error().kind, StartFailure::Kind::kBrokenRuntime);
  EXPECT_NE(unloadable.error().detail.find("cannot load"), std::string::npos);

  wchar_t system[MAX_PATH];
  ::GetSystemDirectoryW(system, MAX_PATH);
  // A system library that loads well but lacks the export, which reaches the second failure in
  // load_runtime rather than the first.
  const std::wstring version_library = std::wstring(system) + L"\\version.dll";
  auto without_export = load_runtime({system, version_library});
  ASSERT_FALSE(without_export.has_value());
  EXPECT_NE(without_export.error().detail.find("CreateWebViewEnvironmentWithOptionsInternal"),
            std::string::npos);
}

TEST_F(RuntimeTest, TheMessagesNameTheDownloadPage) {
  const StartFailure missing{StartFailure::Kind::kMissingRuntime, {}};
  const StartFailure broken{StartFailure::Kind::kBrokenRuntime, "cannot load x.dll (error 193)"};
  for (const StartFailure& failure : {missing, broken}) {
    const std::string line = start_failure_line(failure);
    // The detail is pasted into the line, so both kinds are checked for staying on one line.
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_NE(line.find("Microsoft Edge WebView2 Runtime"), std::string::npos) << line;
    EXPECT_NE(line.find(kRuntimeDownloadPage), std::string::npos) << line;
    EXPECT_NE(start_failure_message(failure).find(wide(kRuntimeDownloadPage)), std::wstring::npos);
  }
  EXPECT_NE(start_failure_line(missing).find("not installed"), std::string::npos);
  // Only the broken kind carries a detail, and it has to reach the user word for word, since it
  // tells what failed.
  EXPECT_NE(start_failure_line(broken).find("cannot load x.dll (error 193)"), std::string::npos);
}

}  // namespace
}  // namespace vyn::win32::webview2
