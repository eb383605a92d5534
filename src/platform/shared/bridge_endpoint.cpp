#include "platform/shared/bridge_endpoint.h"

#include "common/json_fields.h"
#include "common/strict_json.h"
#include "platform/shared/interface_documents.h"

namespace vyn::shared {

BridgeEndpoint::BridgeEndpoint(BridgeTransport transport, std::string origin, EventSink& events,
                               Hooks hooks)
    : transport_(transport),
      origin_(std::move(origin)),
      events_(events),
      hooks_(std::move(hooks)) {}

void BridgeEndpoint::receive(Caller caller, std::string_view page, std::string_view text) {
  // Only the interface documents reach the core; another page gets no
  // answer at all, so it cannot tell the bridge from a handler that is not
  // there.
  if (!is_under_origin(page, origin_)) {
    abandon(caller);
    return;
  }
  // The same bounded reader as every other way in: a page cannot hand the
  // core a value nested deep enough to exhaust a stack.
  Json message;
  if (auto parsed = parse_strict_json(text)) message = std::move(*parsed);
  Call call{std::move(caller), 0};
  if (transport_ == BridgeTransport::kWebMessages) {
    // The answer finds its promise by the call's number: without one there
    // is nobody to answer.
    const std::optional<uint64_t> id = non_negative_integer_member(message, "id");
    if (!id) {
      abandon(call.caller);
      return;
    }
    call.id = *id;
  }
  std::expected<BridgeRequest, Json> request = read_bridge_request(message);
  if (!request) {
    answer(call, request.error());
    return;
  }
  switch (request->kind) {
    case BridgeRequest::Kind::kInvoke:
      if (!runner_) {
        waiting_commands_.push_back(
            {std::move(call), std::move(request->name), std::move(request->value)});
        return;
      }
      run_command(std::move(call), std::move(request->name), std::move(request->value));
      return;
    case BridgeRequest::Kind::kEmit:
      events_.emit(request->name, request->value);
      // Queued behind the event, so the emitter's promise settles after it.
      later(call, [this, call] { answer(call, ok_envelope(nullptr)); });
      return;
    case BridgeRequest::Kind::kWindowOperation: {
      if (!hooks_.window_operation) {
        answer(call, bridge_error_envelope("window operations are not available"));
        return;
      }
      if (request->operation == WindowOperation::kClose) {
        // Answered first: the window and its view go away with the close.
        answer(call, ok_envelope(nullptr));
        std::weak_ptr<bool> alive = alive_;
        hooks_.post_to_main([this, alive, label = call.caller.label] {
          if (alive.lock()) (void)hooks_.window_operation(label, WindowOperation::kClose);
        });
        return;
      }
      answer(call,
             operation_envelope(hooks_.window_operation(call.caller.label, request->operation)));
      return;
    }
  }
}

void BridgeEndpoint::set_command_runner(CommandRunner runner) {
  runner_ = std::move(runner);
  std::vector<WaitingCommand> waiting = std::move(waiting_commands_);
  waiting_commands_.clear();
  for (WaitingCommand& command : waiting) {
    run_command(std::move(command.call), std::move(command.name), std::move(command.args));
  }
}

void BridgeEndpoint::run_command(Call call, std::string name, Json args) {
  std::weak_ptr<bool> alive = alive_;
  const bool queued =
      hooks_.run_in_background([this, alive, runner = runner_, post = hooks_.post_to_main, call,
                                name = std::move(name), args = std::move(args)] {
        std::string envelope = command_envelope_text(runner(name, args));
        // Behind every event the command emitted while it ran.
        post([this, alive, call, envelope = std::move(envelope)] {
          if (alive.lock()) answer_text(call, envelope);
        });
      });
  if (!queued) abandon(call.caller);
}

void BridgeEndpoint::answer(const Call& call, const Json& envelope) {
  answer_text(call, envelope.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void BridgeEndpoint::answer_text(const Call& call, std::string_view envelope) {
  if (transport_ == BridgeTransport::kWebMessages) {
    hooks_.reply(call.caller, reply_message_text(call.id, envelope));
  } else {
    hooks_.reply(call.caller, std::string(envelope));
  }
}

void BridgeEndpoint::abandon(const Caller& caller) {
  if (hooks_.abandon) hooks_.abandon(caller);
}

void BridgeEndpoint::later(const Call& call, std::function<void()> task) {
  std::weak_ptr<bool> alive = alive_;
  if (!hooks_.post_to_main([alive, task = std::move(task)] {
        if (alive.lock()) task();
      })) {
    abandon(call.caller);
  }
}

}  // namespace vyn::shared
