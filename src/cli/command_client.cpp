/*
 * Builds the outgoing JSON line for a command and turns what comes back into a reply or a failure
 * text, without touching the channel itself. The answer line, or the reason there is none, goes to
 * reply_from_answer, which parses it through read_reply_line and then decides which bridge errors
 * count as failures.
 */
#include "cli/command_client.h"

#include "common/strict_json.h"

namespace vyn::cli {

std::string request_line(std::string_view name, const Json& args) {
  // The indent of -1 keeps the dump on one line, and the replace handler swaps invalid UTF-8 for
  // U+FFFD where the default handler would throw.
  const Json message = {{"kind", "invoke"}, {"name", name}, {"args", args}};
  // Control characters, line feeds included, are escaped inside JSON strings:
  // the line feed can only be the end of the message.
  return message.dump(-1, ' ', false, Json::error_handler_t::replace) + '\n';
}

std::expected<CommandReply, std::string> read_reply_line(std::string_view line) {
  auto json = parse_strict_json(line);
  // The size check also makes begin() valid below: {} and {"ok":1,"err":2} both stop here, so no
  // key wins by its order.
  if (!json || !json->is_object() || json->size() != 1) {
    return std::unexpected(std::string("the running copy answered something unexpected"));
  }
  const std::string& key = json->begin().key();
  const Json& value = json->begin().value();
  if (key == "ok") return CommandReply{CommandReply::Kind::Ok, value};
  if (key == "err") return CommandReply{CommandReply::Kind::Error, value};
  if (key == "bridgeError" && value.is_string()) {
    return CommandReply{CommandReply::Kind::BridgeError, value};
  }
  return std::unexpected(std::string("the running copy answered something unexpected"));
}

Outcome<CommandReply> reply_from_answer(const Outcome<std::string>& line) {
  if (!line) return failure("the running copy did not answer: " + line.error());
  auto reply = read_reply_line(*line);
  if (!reply) return failure(reply.error());
  // Other bridge errors, such as "unknown command", stay replies, because the copy was reached and
  // did answer.
  if (reply->kind == CommandReply::Kind::BridgeError && reply->value.is_string() &&
      reply->value.get<std::string>().starts_with("refused")) {
    return failure("the running copy refused the command: " + reply->value.get<std::string>());
  }
  return *reply;
}

}  // namespace vyn::cli
