// Finding the runtime through the registry as its installer records it,
// loading its library and calling its environment-creation export (a
// stand-in library built for the test), and the words used when it is
// missing.
#include "platform/win32/webview2/runtime.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/win32/webview2/com.h"
#include "platform/win32/wide_text.h"

namespace vyn::win32::webview2 {
namespace {

namespace fs = std::filesystem;

// A private registry key and folder per test, removed afterwards.
class RuntimeTest : public ::testing::Test {
 protected:
  // The process id and the test's name together make the key and the folder, so test processes
  // running side by side, and tests within one process, do not meet in the registry or on disk.
  void SetUp() override {
    const std::wstring unique =
        std::to_wstring(::GetCurrentProcessId()) + L"-" +
        wide(::testing::UnitTest::GetInstance()->current_test_info()->name());
    key = L"Software\\VynTest\\webview2-" + unique;
    folder = fs::temp_directory_path() / (L"vyn-webview2-" + unique);
    // A library a test loaded stays loaded until its process ends, so its
    // folder outlives the test; a later process with the same id (Wine
    // hands them out again) starts from nothing all the same.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    // Unlike the removal above, this overload throws on failure, so a test does not go on without
    // its folder.
    fs::create_directories(folder);
  }
  // Runs after a failed ASSERT as well, since that returns from the test body alone. A test that
  // recorded nothing has no key to delete, so the result is not looked at.
  // HKEY_CURRENT_USER\Software is shared by the 32-bit and 64-bit views, so the delete needs no
  // view flag to reach what record() wrote.
  void TearDown() override {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    std::error_code ignored;
    // Windows refuses to delete a library that is still loaded; with the error code that leaves
    // the folder in place instead of throwing.
    fs::remove_all(folder, ignored);
  }

  // A place recording `value` as the runtime's folder, in a value of `type`
  // (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, or REG_DWORD for the number 1).
  RegistryPlace record(const std::wstring& name, const std::wstring& value, DWORD type = REG_SZ) {
    const std::wstring subkey = key + L"\\" + name;
    HKEY created = nullptr;
    // The same 32-bit view that read_text() opens. EXPECT is used here because ASSERT can return
    // only from a function without a result.
    EXPECT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, nullptr, 0,
                                KEY_WRITE | KEY_WOW64_32KEY, nullptr, &created, nullptr),
              ERROR_SUCCESS);
    const DWORD number = 1;
    // A list of texts ends with an empty one.
    const std::wstring data = type == REG_MULTI_SZ ? value + L'\0' : value;
    // For REG_DWORD the bytes are those of `number` and `value` is ignored; for the texts they are
    // UTF-16 and include the null that c_str() supplies.
    const auto* bytes = type == REG_DWORD ? reinterpret_cast<const BYTE*>(&number)
                                          : reinterpret_cast<const BYTE*>(data.c_str());
    // The size is in bytes and counts the terminating null: "ab" as REG_SZ is (2 + 1) * 2 = 6
    // bytes, and as REG_MULTI_SZ, with the extra null already in `data`, (3 + 1) * 2 = 8. An empty
    // REG_SZ is still 2 bytes, so it is read as a text and turned down later for being empty.
    const DWORD size =
        type == REG_DWORD ? sizeof number : static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
    EXPECT_EQ(::RegSetValueExW(created, L"EBWebView", 0, type, bytes, size), ERROR_SUCCESS);
    ::RegCloseKey(created);
    return {HKEY_CURRENT_USER, subkey};
  }

  // A runtime folder holding `library` (copied) as its embedded browser library.
  fs::path runtime_folder(const std::string& version, const fs::path& library) {
    // `version` may hold several path parts, such as "5/1/106.0.1370.28"; the last one is what the
    // lookup parses as the version.
    const fs::path root = folder / version;
    fs::create_directories(root / "EBWebView" / "x64");
    // copy_file() throws when the target exists, so each call within a test needs a path of its
    // own.
    fs::copy_file(library, root / "EBWebView" / "x64" / "EmbeddedBrowserWebView.dll");
    return root;
  }

  // Relative to HKEY_CURRENT_USER; every place a test records is a subkey of it, so deleting this
  // one tree clears them all.
  std::wstring key;
  fs::path folder;
};

fs::path fake_library() {
  wchar_t path[MAX_PATH];
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  return fs::path(path).parent_path() / "vyn_webview2_fake_runtime.dll";
}

// Each case starts from an empty key, records its places in the order they are to be searched, and
// compares the outcome with `found`, where nullopt stands for a failed lookup. The folders on disk
// are shared by all the cases.
TEST_F(RuntimeTest, TheInstalledRuntimeIsFoundWhereItsInstallerRecordedIt) {
  const fs::path good = runtime_folder("120.0.2210.91", fake_library());
  // The name parses as a version and the folder exists, so it is the check for the library file
  // that turns it down.
  fs::create_directories(folder / "119.0.0.0");  // left behind without its library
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
  for (const Case& c : cases) {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    std::vector<RegistryPlace> places;
    for (const auto& [name, value] : c.recorded) places.push_back(record(name, value));
    // A place with nothing recorded at all is passed over too.
    places.push_back({HKEY_CURRENT_USER, key + L"\\never-written"});
    auto location = find_installed_runtime(places);
    // ASSERT, because the lines below dereference both sides once one of them is known to hold a
    // value.
    ASSERT_EQ(location.has_value(), c.found.has_value()) << c.name;
    if (!location) continue;
    // For the case with a trailing separator this shows that it was stripped: a path ending in a
    // separator does not compare equal to one without.
    EXPECT_EQ(fs::path(location->folder), *c.found) << c.name;
    EXPECT_EQ(fs::path(location->library),
              *c.found / "EBWebView" / "x64" / "EmbeddedBrowserWebView.dll")
        << c.name;
  }
}

TEST_F(RuntimeTest, TheRealPlacesAreTheClientStateKeysOfTheRuntimeThenOfEdgesPreviews) {
  const std::vector<RegistryPlace> places = installed_runtime_places();
  // The WebView2 Runtime, Microsoft Edge Beta, Dev and Canary, as EdgeUpdate
  // knows them; each per machine, then per user.
  const wchar_t* const channels[] = {
      L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",
      L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",
      L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}",
      L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}",
  };
  // Four channels times two roots. A longer list would index past the end of `channels` below,
  // hence ASSERT.
  ASSERT_EQ(places.size(), 8u);
  for (size_t i = 0; i < places.size(); ++i) {
    EXPECT_EQ(places[i].root, i % 2 == 0 ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER) << i;
    // Places come in pairs per channel: i = 5 is channel 5 / 2 = 2, and being odd, its per-user
    // entry.
    EXPECT_EQ(places[i].subkey,
              std::wstring(L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\") + channels[i / 2])
        << i;
  }
}

TEST_F(RuntimeTest, ARuntimeOlderThanTheDeclaredInterfacesIsPassedOverAndNamed) {
  struct Case {
    const char* name;
    std::vector<std::string> recorded;  // the folders' names, in the places' order
    std::optional<std::string> found;   // the version taken
    // Looked at only when `found` is empty. Cases that leave it out and expect no runtime, like
    // the folder named "runtime", expect kMissingRuntime with an empty detail.
    StartFailure::Kind failure = StartFailure::Kind::kMissingRuntime;
    std::string detail;
  };
  // The first case equals kOldestRuntime, so the limit itself is accepted. In the case with three
  // old runtimes the reported version goes from 100 to 104 and stays there at 86, which would win
  // if compared as text.
  const Case cases[] = {
      {"the oldest that will do", {"105.0.1343.22"}, "105.0.1343.22"},
      {"a far newer one", {"1000.0.0.0"}, "1000.0.0.0"},
      {"one release too old",
       {"104.0.1293.70"},
       std::nullopt,
       StartFailure::Kind::kOutdatedRuntime,
       "104.0.1293.70"},
      // Compared as numbers: 3 comes before 22.
      {"one build too old",
       {"105.0.1343.3"},
       std::nullopt,
       StartFailure::Kind::kOutdatedRuntime,
       "105.0.1343.3"},
      {"the next channel when the first is too old",
       {"104.0.1293.70", "106.0.1370.28"},
       "106.0.1370.28"},
      {"the newest of those too old named",
       {"100.0.1185.36", "104.0.1293.70", "86.0.616.0"},
       std::nullopt,
       StartFailure::Kind::kOutdatedRuntime,
       "104.0.1293.70"},
      {"a folder not named by a version", {"runtime"}, std::nullopt},
  };
  // Only the registry is cleared between cases. "104.0.1293.70" comes first in more than one case,
  // and without the number its second copy would hit an existing file.
  int case_number = 0;
  for (const Case& c : cases) {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    std::vector<RegistryPlace> places;
    ++case_number;
    for (size_t i = 0; i < c.recorded.size(); ++i) {
      const fs::path root = runtime_folder(
          std::to_string(case_number) + "/" + std::to_string(i) + "/" + c.recorded[i],
          fake_library());
      // The recorded path mixes separators, since the parts joined with "/" keep it, so the lookup
      // must split the name off at either kind.
      places.push_back(record(L"channel" + std::to_wstring(i), root.wstring()));
    }
    auto location = find_installed_runtime(places);
    ASSERT_EQ(location.has_value(), c.found.has_value()) << c.name;
    if (location) {
      EXPECT_EQ(location->version.text(), *c.found) << c.name;
      EXPECT_EQ(fs::path(location->folder).filename().string(), *c.found) << c.name;
    } else {
      EXPECT_EQ(location.error().kind, c.failure) << c.name;
      EXPECT_EQ(location.error().detail, c.detail) << c.name;
    }
  }
}

TEST_F(RuntimeTest, TheFolderIsReadFromTextOrExpandableTextOnly) {
  const fs::path good = runtime_folder("120.0.2210.91", fake_library());
  // Set in this process, whose environment is the one ExpandEnvironmentStringsW() reads during the
  // lookup.
  ASSERT_TRUE(::SetEnvironmentVariableW(L"VYN_TEST_RUNTIMES", folder.wstring().c_str()));
  const std::wstring with_variable = L"%VYN_TEST_RUNTIMES%\\120.0.2210.91";
  struct Case {
    const char* name;
    DWORD type;
    std::wstring value;
    bool found;
  };
  // The unexpanded REG_SZ still ends in a valid version, but its "%VYN_TEST_RUNTIMES%" is taken as
  // a literal folder name, so no library is found there. The list and the number are refused by
  // type before their data is used, even though the list holds the good folder.
  const Case cases[] = {
      {"text", REG_SZ, good.wstring(), true},
      {"expandable text", REG_EXPAND_SZ, with_variable, true},
      {"text is taken as it is", REG_SZ, with_variable, false},
      {"a list of texts", REG_MULTI_SZ, good.wstring(), false},
      {"a number", REG_DWORD, L"", false},
  };
  for (const Case& c : cases) {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    const std::vector<RegistryPlace> places{record(L"user", c.value, c.type)};
    auto location = find_installed_runtime(places);
    ASSERT_EQ(location.has_value(), c.found) << c.name;
    if (location) {
      EXPECT_EQ(fs::path(location->folder), good) << c.name;
    }
  }
  ::SetEnvironmentVariableW(L"VYN_TEST_RUNTIMES", nullptr);
}

TEST_F(RuntimeTest, TheLibrarysExportIsCalledAsThePublicLoadersCallIt) {
  const fs::path root = runtime_folder("120.0.2210.91", fake_library());
  const std::vector<RegistryPlace> places{record(L"user", root.wstring())};
  auto location = find_installed_runtime(places);
  ASSERT_TRUE(location.has_value());
  auto create = load_runtime(*location);
  ASSERT_TRUE(create.has_value()) << create.error().detail;

  // Starts as a success code, so the comparison below also fails if the handler is not called.
  HRESULT answered = S_OK;
  // The lambda writes to a local by reference, and the test runs no message loop: it counts on the
  // answer having arrived when the call returns.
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
  // Finds the module without loading it, which works because load_runtime() does not free the
  // library.
  HMODULE library = ::GetModuleHandleW(location->library.c_str());
  ASSERT_NE(library, nullptr);
  using LastFolder = const wchar_t* (*)();
  auto last_folder = reinterpret_cast<LastFolder>(
      reinterpret_cast<void*>(::GetProcAddress(library, "LastUserDataFolder")));
  ASSERT_NE(last_folder, nullptr);
  EXPECT_EQ(std::wstring(last_folder()), data);
}

TEST_F(RuntimeTest, ALibraryThatWillNotLoadOrHasNoExportIsABrokenRuntime) {
  // The temporary stream is destroyed at the end of this statement, so the text is written and the
  // file closed before the library is loaded.
  std::ofstream(folder / "not-a-library.dll") << "MZ but nothing else";
  // The version is left at zeros: load_runtime() uses the library's path alone and does not
  // compare versions.
  auto unloadable = load_runtime({folder.wstring(), (folder / "not-a-library.dll").wstring()});
  ASSERT_FALSE(unloadable.has_value());
  EXPECT_EQ(unloadable.error().kind, StartFailure::Kind::kBrokenRuntime);
  EXPECT_NE(unloadable.error().detail.find("cannot load"), std::string::npos);

  wchar_t system[MAX_PATH];
  ::GetSystemDirectoryW(system, MAX_PATH);
  // A system library that loads but lacks the wanted export, which leads to the second way
  // load_runtime() fails.
  const std::wstring version_library = std::wstring(system) + L"\\version.dll";
  auto without_export = load_runtime({system, version_library});
  ASSERT_FALSE(without_export.has_value());
  EXPECT_NE(without_export.error().detail.find("CreateWebViewEnvironmentWithOptionsInternal"),
            std::string::npos);
}

TEST_F(RuntimeTest, TheMessagesNameTheDownloadPage) {
  const StartFailure missing{StartFailure::Kind::kMissingRuntime, {}};
  const StartFailure broken{StartFailure::Kind::kBrokenRuntime, "cannot load x.dll (error 193)"};
  const StartFailure outdated{StartFailure::Kind::kOutdatedRuntime, "104.0.1293.70"};
  for (const StartFailure& failure : {missing, broken, outdated}) {
    const std::string line = start_failure_line(failure);
    // The line must not hold a line break of its own, as the writer ends it; the missing-runtime
    // program adds '\n' after it.
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_NE(line.find("Microsoft Edge WebView2 Runtime"), std::string::npos) << line;
    EXPECT_NE(line.find(kRuntimeDownloadPage), std::string::npos) << line;
    EXPECT_NE(start_failure_message(failure).find(wide(kRuntimeDownloadPage)), std::wstring::npos);
  }
  EXPECT_NE(start_failure_line(missing).find("not installed"), std::string::npos);
  EXPECT_NE(start_failure_line(broken).find("cannot load x.dll (error 193)"), std::string::npos);
  // The version found and the version needed, in the line and in the box.
  for (const std::string& version : {std::string("104.0.1293.70"), kOldestRuntime.text()}) {
    EXPECT_NE(start_failure_line(outdated).find(version), std::string::npos) << version;
    EXPECT_NE(start_failure_message(outdated).find(wide(version)), std::wstring::npos) << version;
  }
}

TEST(RuntimeVersionTest, AVersionIsFourNumbersComparedAsNumbers) {
  struct Case {
    const wchar_t* text;
    std::optional<std::array<uint32_t, 4>> parts;
  };
  // UINT32_MAX is the largest part accepted, and one more is refused. "120.0.2210" fails for want
  // of a third dot, "120..2210.91" because its second part has no digits, and a fifth part or a
  // trailing space because text is left over after the fourth.
  const Case cases[] = {
      {L"120.0.2210.91", std::array<uint32_t, 4>{120, 0, 2210, 91}},
      {L"0.0.0.0", std::array<uint32_t, 4>{0, 0, 0, 0}},
      {L"4294967295.0.0.1", std::array<uint32_t, 4>{4294967295u, 0, 0, 1}},
      {L"4294967296.0.0.1", std::nullopt},
      {L"120.0.2210", std::nullopt},
      {L"120.0.2210.91.1", std::nullopt},
      {L"120..2210.91", std::nullopt},
      {L"120.0.2210.91 ", std::nullopt},
      {L"v120.0.2210.91", std::nullopt},
      {L"120.0.2210.-1", std::nullopt},
      {L"", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<RuntimeVersion> version = RuntimeVersion::parse(c.text);
    ASSERT_EQ(version.has_value(), c.parts.has_value()) << narrow(c.text);
    if (version) {
      EXPECT_EQ(version->parts, *c.parts) << narrow(c.text);
      // The round trip holds because no case has leading zeros; "007" would come back as "7".
      EXPECT_EQ(version->text(), narrow(c.text));
    }
  }
  // Both pairs would sort the other way round as text.
  EXPECT_LT(*RuntimeVersion::parse(L"105.0.1343.3"), *RuntimeVersion::parse(L"105.0.1343.22"));
  EXPECT_LT(*RuntimeVersion::parse(L"99.9.9999.99"), *RuntimeVersion::parse(L"100.0.0.0"));
  // The limit cases of the lookup test are written out around this version, so they have to change
  // along with it.
  EXPECT_EQ(kOldestRuntime.text(), "105.0.1343.22");
}

}  // namespace
}  // namespace vyn::win32::webview2
