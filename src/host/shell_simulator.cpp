#include "host/shell_simulator.h"

#include "common/base64.h"
#include "platform/window_definitions.h"
#include "shortcuts/shortcut_handler.h"

namespace vyn::host {
namespace {

// A success has no value to report, so it answers with a null under "ok".
Answer from_status(const Status& status) {
  if (!status) return err_answer(status.error());
  return ok_answer(nullptr);
}

// Null both for an absent key and for a body that is not an object, so calls can be chained on
// nested values, as simulate_tray does with "click". A key that holds a JSON null gives a pointer
// to that null instead. The pointer leads into `body` and must not outlive it.
const Json* member(const Json& body, const char* key) {
  if (!body.is_object()) return nullptr;
  auto found = body.find(key);
  return found == body.end() ? nullptr : &*found;
}

// A JSON value that is not a string equals none of these words, so it ends as nullopt without a
// type check.
std::optional<MouseButton> mouse_button(const Json& value) {
  if (value == "left") return MouseButton::Left;
  if (value == "right") return MouseButton::Right;
  if (value == "middle") return MouseButton::Middle;
  return std::nullopt;
}

std::optional<ButtonState> button_state(const Json& value) {
  if (value == "up") return ButtonState::Up;
  if (value == "down") return ButtonState::Down;
  return std::nullopt;
}

}  // namespace

namespace {

// `key` is written without escaping, so it must need none, and the value's text must already be
// JSON.
Answer envelope(std::string_view key, const CompactJson& value) {
  const std::string& text = value.text();
  std::string body;
  // The 5 bytes are the two before the key, the two after it and the closing brace: "ok" around
  // true takes 2 + 4 + 5 = 11.
  body.reserve(text.size() + key.size() + 5);
  body += "{\"";
  body += key;
  body += "\":";
  body += text;
  body += '}';
  return {200, CompactJson::from_text(std::move(body))};
}

}  // namespace

Answer ok_answer(const CompactJson& value) { return envelope("ok", value); }
Answer err_answer(const CompactJson& error) { return envelope("err", error); }
// The text passes through a Json value, which escapes the quotes that the messages below contain.
Answer bridge_error(std::string text) { return {400, Json{{"bridgeError", std::move(text)}}}; }

Answer simulate_clipboard(HeadlessPlatform& os, const Json& body) {
  const Json* text = member(body, "text");
  const Json* image = member(body, "image");
  const Json* type = member(body, "type");
  const Json* html = member(body, "html");
  const auto string_or_null = [](const Json* value) {
    return value == nullptr || value->is_string() || value->is_null();
  };
  const auto optional_string = [](const Json* value) {
    return value == nullptr || value->is_null()
               ? std::nullopt
               : std::optional<std::string>(value->get<std::string>());
  };
  if (image != nullptr) {
    if (!image->is_string() || type == nullptr || !type->is_string() || !string_or_null(text) ||
        !string_or_null(html)) {
      return bridge_error(
          "expected {\"image\": base64, \"type\": MIME type, \"text\", \"html\": string or "
          "null, optional}");
    }
    std::optional<std::string> bytes = decode_base64(image->get<std::string>());
    if (!bytes) return bridge_error("the image is not base64");
    os.set_clipboard_image(std::move(*bytes), type->get<std::string>(), optional_string(text),
                           optional_string(html));
    return ok_answer(nullptr);
  }
  if (text == nullptr || !(text->is_string() || text->is_null())) {
    return bridge_error("expected {\"text\": string or null}");
  }
  os.set_clipboard(optional_string(text));
  return ok_answer(nullptr);
}

Answer simulate_hotkey(HeadlessPlatform& os, const Json& body) {
  const Json* text = member(body, "shortcut");
  const Json* state = member(body, "state");
  // The null tests must stand before the comparisons, which dereference the pointers.
  if (text == nullptr || !text->is_string() || state == nullptr ||
      (*state != "pressed" && *state != "released")) {
    return bridge_error(
        "expected {\"shortcut\": \"shift+control+Space\", \"state\": \"pressed\" | \"released\"}");
  }
  const std::optional<Shortcut> shortcut = shortcuts::parse(text->get<std::string>());
  if (!shortcut) return bridge_error("not a key combination: " + text->get<std::string>());
  os.press_shortcut(*shortcut, *state == "pressed" ? KeyState::Pressed : KeyState::Released);
  return ok_answer(nullptr);
}

Answer simulate_tray(HeadlessPlatform& os, const Json& body) {
  // A string "menu" wins over "click"; a "menu" of another type is passed over and "click" is
  // tried.
  if (const Json* menu = member(body, "menu"); menu != nullptr && menu->is_string()) {
    return ok_answer(os.click_tray_menu(menu->get<std::string>()));
  }
  if (const Json* click = member(body, "click"); click != nullptr) {
    const Json* button = member(*click, "button");
    const Json* state = member(*click, "state");
    const auto which = button != nullptr ? mouse_button(*button) : std::nullopt;
    const auto how = state != nullptr ? button_state(*state) : std::nullopt;
    if (which && how) {
      TrayIconEvent event;
      event.kind = TrayIconEvent::Kind::Click;
      event.button = *which;
      event.state = *how;
      return ok_answer(os.click_tray_icon(event));
    }
  }
  return bridge_error(
      "expected {\"menu\": id} or {\"click\": {\"button\": \"left\" | \"right\", \"state\": "
      "\"up\" | \"down\"}}");
}

Answer window_operation(HeadlessPlatform& os, std::string_view label, std::string_view op) {
  // Checked ahead of the operation, so even "startDrag", which does nothing, needs a known label.
  if (find_window_definition(label) == nullptr) {
    return bridge_error("unknown window: " + std::string(label));
  }
  if (op == "minimize") return from_status(os.minimize(label));
  if (op == "maximize") return from_status(os.maximize(label));
  if (op == "unmaximize") return from_status(os.unmaximize(label));
  if (op == "close") return from_status(os.close(label));
  // A pointer drag has no meaning without a screen.
  if (op == "startDrag") return ok_answer(nullptr);
  if (op == "isMaximized") {
    auto maximized = os.is_maximized(label);
    if (!maximized) return err_answer(maximized.error());
    return ok_answer(*maximized);
  }
  if (op == "toggleMaximize") {
    auto maximized = os.is_maximized(label);
    if (!maximized) return err_answer(maximized.error());
    auto changed = *maximized ? os.unmaximize(label) : os.maximize(label);
    if (!changed) return err_answer(changed.error());
    // The new state is derived from the earlier reading, not asked for again: true before means
    // unmaximize() ran and the answer is false.
    return ok_answer(!*maximized);
  }
  return bridge_error("unknown window operation: " + std::string(op));
}

}  // namespace vyn::host
