// CommandClient: how the command line reaches the running copy's command
// table: one command by name with its JSON arguments, the answer as the
// windows get it. The messages are the desktop bridge's own ({"kind":
// "invoke", "name", "args"} and the {"ok"}/{"err"}/{"bridgeError"}
// envelopes), one per line in each direction over a local channel that the
// backend provides (see README: a Unix socket, a named pipe).
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "common/json.h"
#include "platform/status.h"

namespace vyn::cli {

struct CommandReply {
  enum class Kind {
    Ok,           // value: the answer
    Error,        // value: the AppError's JSON form, or a clipboard command's text
    BridgeError,  // value: the bridge's own text (an unknown command, bad arguments)
  };
  Kind kind = Kind::Ok;
  Json value;
};

class CommandClient {
 public:
  virtual ~CommandClient() = default;
  // Runs `name` with `args` in the running copy (starting it, hidden in the
  // tray, when none runs). Fails with a text when the copy cannot be reached.
  virtual Outcome<CommandReply> call(std::string_view name, const Json& args) = 0;
};

// The request line for `name` with `args`, ending with a line feed.
std::string request_line(std::string_view name, const Json& args);
// Reads an answer line (without its line feed). Fails with a text when it is
// not an envelope.
std::expected<CommandReply, std::string> read_reply_line(std::string_view line);
// What a channel's exchange comes to: the answer line read, or why the running
// copy did not answer; a bridge's refusal of the caller ("refused …") fails
// with its text, as the copy could not be used.
Outcome<CommandReply> reply_from_answer(const Outcome<std::string>& line);

}  // namespace vyn::cli
