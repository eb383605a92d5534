/*
 * Turns one request line into one answer line, running a command only once the text has parsed,
 * read as a bridge request and proved to be an invoke. Failures before that become error envelopes
 * and `run` is not called.
 */
#include "platform/shared/command_channel.h"

#include "common/strict_json.h"
#include "platform/shared/bridge_request.h"

namespace vyn::shared {
namespace {

std::string line_of(const Json& envelope) {
  // Compact output escapes line feeds inside strings, so the one appended here ends the line.
  // Invalid UTF-8 is replaced, where the default handler would throw.
  return envelope.dump(-1, ' ', false, Json::error_handler_t::replace) + '\n';
}

}  // namespace

std::string answer_command_request(std::string_view request, const CommandRunner& run) {
  auto message = parse_strict_json(request);
  if (!message) return line_of(bridge_error_envelope("malformed message: " + message.error()));
  auto read = read_bridge_request(*message);
  if (!read) return line_of(read.error());
  if (read->kind != BridgeRequest::Kind::kInvoke) {
    return line_of(bridge_error_envelope("only commands are taken here"));
  }
  return command_envelope_text(run(read->name, read->value)) + '\n';
}

std::string refused_answer() {
  return line_of(bridge_error_envelope("refused: the client runs as another user"));
}

}  // namespace vyn::shared
