// The built interface in real WebKitGTK views: the note editor's actions act
// on WebKit's own editing surface, whose markup differs from other engines',
// and what they leave must still save as the Markdown the user meant; the
// day plan, the quick note and the clipboard picker work end to end through
// the desktop.
// Skipped when the program carries the placeholder page.
#include <gtest/gtest.h>

#include <algorithm>

#include "embedded/assets.h"
#include "services/clipboard_service/clipboard_watcher.h"
#include "support/desktop_test_support.h"

namespace vyn::testing {
namespace {

class InterfaceInWebKitTest : public DesktopFixture {
 protected:
  void SetUp() override {
    if (!interface_built()) GTEST_SKIP() << "the interface is not built into this program";
    assets = {};
    DesktopFixture::SetUp();
  }

  Json in_main(const std::string& body) { return run_in_page(view("main"), kPageHelpers + body); }

  void open_notes_workspace() {
    const Json opened = in_main(R"(
      (await until(() => document.querySelector('[title="Menu & Options"]'), 'menu')).click();
      (await until(() => byText('[role=menuitem]', 'Notes Workspace'), 'notes item')).click();
      await until(() => document.querySelector('.notes-sidebar'), 'sidebar');
      return true;)");
    ASSERT_EQ(opened, Json(true));
  }

  // Makes a note named `name`, opens it, runs `edit` with the editing region
  // focused (as `region`), and answers the Markdown it saved and the region's
  // markup.
  Json edit_new_note(const std::string& name, const std::string& edit) {
    return in_main(R"(
      const note = await window.__VYN__.invoke('create_note', {input: {title: ')" +
                   name +
                   R"(', content: ''}});
      const id = note.ok.id;
      (await until(() => byText('.note-entry', ')" +
                   name + R"('), 'entry')).click();
      await until(() => document.querySelector('input[placeholder="Untitled Note"]')?.value === ')" +
                   name + R"(', 'open note');
      const region = document.querySelector('.wysiwyg-editor');
      region.focus();
      )" + edit + R"(
      let saved = '';
      for (let i = 0; i < 150 && !saved.includes('typed'); i++) {
        await new Promise((resolve) => setTimeout(resolve, 40));
        saved = (await window.__VYN__.invoke('read_note', {id})).ok.content;
      }
      await new Promise((resolve) => setTimeout(resolve, 500));
      saved = (await window.__VYN__.invoke('read_note', {id})).ok.content;
      return {saved, html: region.innerHTML};)");
  }
};

TEST_F(InterfaceInWebKitTest, ToolbarActionsOnWebKitsEditingSurfaceSaveAsMarkdown) {
  open_notes_workspace();

  struct Case {
    const char* button;
    const char* markdown;
  };
  const Case cases[] = {
      {"Heading 1", "# typed in webkit"},
      {"Heading 2", "## typed in webkit"},
      {"Bullet list", "- typed in webkit"},
      {"Quote", "> typed in webkit"},
      {"Interactive To-do Checklist", "- [ ] typed in webkit"},
      {"Bold (Ctrl+B)", "**typed in webkit**"},
      {"Italic (Ctrl+I)", "*typed in webkit*"},
      {"Strikethrough (Ctrl+Shift+X)", "~~typed in webkit~~"},
      {"Inline Code (Ctrl+E)", "`typed in webkit`"},
  };
  for (const Case& c : cases) {
    const Json note = edit_new_note(c.button, std::string(R"(
      document.execCommand('insertText', false, 'typed in webkit');
      const range = document.createRange();
      range.selectNodeContents(region);
      window.getSelection().removeAllRanges();
      window.getSelection().addRange(range);
      document.querySelector('.note-toolbar [title=")") +
                                                  c.button + R"("]').click();)");
    ASSERT_TRUE(note.contains("saved")) << c.button << ": " << note.dump();
    EXPECT_EQ(note["saved"], c.markdown) << c.button << " made " << note["html"];
  }
}

// Markers typed at the start of a line and then Space, as the user types
// them, followed by Enter (a new paragraph) inside the block.
TEST_F(InterfaceInWebKitTest, MarkersAndNewLinesOnWebKitsEditingSurfaceSaveAsMarkdown) {
  open_notes_workspace();
  struct Case {
    const char* name;
    const char* marker;
    const char* markdown;
  };
  const Case cases[] = {
      {"heading marker", "#", "# typed one\n\ntyped two"},
      {"bullet marker", "-", "- typed one\n- typed two"},
      {"numbered marker", "1.", "1. typed one\n2. typed two"},
      {"check marker", "[]", "- [ ] typed one\n- [ ] typed two"},
      {"quote marker", ">", "> typed one\n> typed two"},
  };
  for (const Case& c : cases) {
    const Json note = edit_new_note(c.name, std::string(R"(
      document.execCommand('insertText', false, ')") +
                                                c.marker + R"(');
      region.dispatchEvent(new KeyboardEvent('keydown', {key: ' ', code: 'Space', bubbles: true, cancelable: true}));
      document.execCommand('insertText', false, 'typed one');
      document.execCommand('insertParagraph');
      document.execCommand('insertText', false, 'typed two');
      region.dispatchEvent(new InputEvent('input', {bubbles: true}));)");
    ASSERT_TRUE(note.contains("saved")) << c.name << ": " << note.dump();
    EXPECT_EQ(note["saved"], c.markdown) << c.name << " made " << note["html"];
  }
}

// The slash menu: "/" and a filter typed, Enter runs the highlighted entry.
TEST_F(InterfaceInWebKitTest, SlashMenuEntriesOnWebKitsEditingSurfaceSaveAsMarkdown) {
  open_notes_workspace();
  struct Case {
    const char* name;
    const char* typed;
    const char* markdown;
  };
  const Case cases[] = {
      {"slash heading", "/h1", "# typed in webkit"},
      {"slash numbered", "/numbered", "1. typed in webkit"},
      {"slash todo", "/todo", "- [ ] typed in webkit"},
      // The block comes with its placeholder line and the caret after it.
      {"slash code", "/code", "```\n// code here\n```\n\ntyped in webkit"},
  };
  for (const Case& c : cases) {
    const Json note = edit_new_note(c.name, std::string(R"(
      document.execCommand('insertText', false, ')") +
                                                c.typed + R"(');
      region.dispatchEvent(new KeyboardEvent('keyup', {key: 'x', bubbles: true}));
      await until(() => byText('*', 'Basic blocks'), 'slash menu');
      region.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true, cancelable: true}));
      // The entry runs a moment after the menu closes.
      await until(() => !byText('*', 'Basic blocks'), 'menu closed');
      await new Promise((resolve) => setTimeout(resolve, 200));
      document.execCommand('insertText', false, 'typed in webkit');)");
    ASSERT_TRUE(note.contains("saved")) << c.name << ": " << note.dump();
    EXPECT_EQ(note["saved"], c.markdown) << c.name << " made " << note["html"];
  }
}

// The day plan: a task typed in the composer and Enter is planned, and its
// row starts a focus session.
TEST_F(InterfaceInWebKitTest, ATaskTypedInTheComposerIsPlannedAndStartsASession) {
  const Json result = in_main(R"(
    const input = await until(() => document.querySelector('input[placeholder="Add a task or thought..."]'), 'composer');
    input.focus();
    document.execCommand('insertText', false, 'Draft the report');
    // Typed keys arrive one task apart; the view renders in between.
    await new Promise((resolve) => setTimeout(resolve, 50));
    input.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true, cancelable: true}));
    const start = await until(() => document.querySelector('[title="Start focus timer on this task"]'), 'task row');
    start.click();
    let timer = null;
    for (let i = 0; i < 150 && timer?.status !== 'running'; i++) {
      await new Promise((resolve) => setTimeout(resolve, 40));
      timer = (await window.__VYN__.invoke('get_timer_state', {})).ok;
    }
    const tasks = (await window.__VYN__.invoke('get_tasks', {})).ok;
    return {titles: tasks.map((task) => task.title), status: timer.status, input: input.value};)");
  EXPECT_EQ(result["titles"], Json::array({"Draft the report"})) << result.dump();
  EXPECT_EQ(result["status"], "running") << result.dump();
  EXPECT_EQ(result["input"], "") << result.dump();
}

// The quick-note card: lines typed in WebKit and Ctrl+Enter file a note whose
// title is the first line.
TEST_F(InterfaceInWebKitTest, QuickNoteLinesTypedInWebKitBecomeANote) {
  const Json saved = run_in_page(view("quick_note"), kPageHelpers + std::string(R"(
    const region = await until(() => document.querySelector('.quick-note-editor'), 'editor');
    await window.__VYN__.invoke('open_quick_note_window', {});
    await until(() => document.activeElement === region, 'focus in the card');
    document.execCommand('insertText', false, 'Call the printer shop');
    document.execCommand('insertParagraph');
    document.execCommand('insertText', false, 'ask about toner');
    window.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', ctrlKey: true, bubbles: true, cancelable: true}));
    for (let i = 0; i < 150; i++) {
      const notes = (await window.__VYN__.invoke('list_notes', {})).ok;
      const note = notes.find((entry) => entry.title === 'Call the printer shop');
      if (note) return (await window.__VYN__.invoke('read_note', {id: note.id})).ok.content;
      await new Promise((resolve) => setTimeout(resolve, 40));
    }
    return 'no note';)"));
  EXPECT_EQ(saved, "Call the printer shop\n\nask about toner");
}

// The clipboard picker in WebKit: text copied on the desktop is listed,
// typing filters it, and Enter puts the picked text back on the clipboard
// and hides the picker.
TEST_F(InterfaceInWebKitTest, ClipboardPickerCopiesThePickedTextBack) {
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  for (const char* text : {"git status --short", "https://example.com/docs", "lunch at noon"}) {
    gtk_clipboard_set_text(clipboard, text, -1);
    // The desktop clipboard answers from its last read until the X server's
    // report of the new owner is handled; a loaded server may send it late.
    gdk_display_sync(gdk_display_get_default());
    while (gtk_events_pending()) gtk_main_iteration();
    off_main([&] {
      clipboard_watch_tick(session->application()->context());
      return true;
    });
  }
  gtk_clipboard_set_text(clipboard, "something else", -1);
  ASSERT_TRUE(off_main([&] { return platform().windows.show("clipboard_panel"); }).has_value());

  const Json picked = run_in_page(view("clipboard_panel"), kPageHelpers + std::string(R"(
    const search = await until(() => document.querySelector('input'), 'search field');
    await until(() => byText('*', 'lunch at noon'), 'history');
    search.focus();
    document.execCommand('insertText', false, 'example');
    search.dispatchEvent(new InputEvent('input', {bubbles: true}));
    await until(() => !byText('*', 'lunch at noon'), 'filtered list');
    search.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true, cancelable: true}));
    return true;)"));
  ASSERT_EQ(picked, Json(true));
  EXPECT_TRUE(pump_until([&] {
    gchar* text = gtk_clipboard_wait_for_text(clipboard);
    const bool copied = text != nullptr && std::string(text) == "https://example.com/docs";
    g_free(text);
    return copied;
  }));
  EXPECT_TRUE(pump_until([&] {
    return !gtk_widget_get_visible(GTK_WIDGET(windows().gtk_window("clipboard_panel")));
  }));
}

}  // namespace
}  // namespace vyn::testing
