// BridgeEndpoint: the core's end of the desktop bridge, the same for every
// desktop backend. It takes each message a page posts, reads it with the
// bounded JSON reader and answers it: a command is queued to the background
// (held until the core is there), an event the page emits goes to every
// window before the emitter's promise settles, a window operation acts on
// the page's own window only.
//
// Only the interface documents are heard. A message from any other page is
// dropped without an answer, so such a page learns nothing from the bridge
// (not even that it was refused) and can do nothing through it.
//
// The backend supplies only what its toolkit does differently (the Hooks):
// how a call is answered, how work reaches the event-loop thread and the
// background, and how a window is acted on.
//
// Threading: built, used and destroyed on the event-loop thread. Commands run
// through `run_in_background`; their answers come back through
// `post_to_main`, behind every event the command emitted, so a command's
// events reach every view before its reply does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/dispatcher.h"
#include "platform/event_sink.h"
#include "platform/shared/bridge_request.h"
#include "platform/shared/bridge_script.h"
#include "platform/status.h"

namespace vyn::shared {

class BridgeEndpoint {
 public:
  using Task = std::function<void()>;
  using CommandRunner = std::function<DispatchOutcome(std::string_view name, const Json& args)>;

  // Who waits for an answer: the window whose page asked, and the backend's
  // own mark for the call (which pending reply on WebKitGTK, which document
  // of the view on WebView2).
  struct Caller {
    std::string label;
    uint64_t mark = 0;
  };

  struct Hooks {
    // Hands `text`, the answer as the page reads it, to `caller`. Event-loop thread.
    std::function<void(const Caller& caller, const std::string& text)> reply;
    // `caller` will never be answered: release what waits for it
    // (event-loop thread). May be empty.
    std::function<void(const Caller& caller)> abandon;
    std::function<bool(Task)> post_to_main;  // FIFO to the event-loop thread; false once closed
    std::function<bool(Task)> run_in_background;  // the command workers; false once stopped
    // Performs a page's own window operation on the window `label` (never
    // on another): the operation's value (a boolean for kIsMaximized and
    // kToggleMaximize, else null) or its failure text. Event-loop thread.
    // Empty: window operations are not available.
    std::function<Outcome<Json>(std::string_view label, WindowOperation operation)>
        window_operation;
  };

  // `origin` is the interface documents' origin ("vyn://app"); events a page
  // emits go to `events`, which must outlive this.
  BridgeEndpoint(BridgeTransport transport, std::string origin, EventSink& events, Hooks hooks);
  BridgeEndpoint(const BridgeEndpoint&) = delete;
  BridgeEndpoint& operator=(const BridgeEndpoint&) = delete;

  // One message from the document at `page`, as text. Every message that is
  // heard is answered exactly once through `reply`; one that is not (from
  // another page, or a web message without a call id) is abandoned.
  void receive(Caller caller, std::string_view page, std::string_view text);

  // Commands received before this is set wait and run once it is.
  void set_command_runner(CommandRunner runner);

 private:
  // A call the page can be answered on: the caller, and the call's number
  // inside the message for transports that carry one.
  struct Call {
    Caller caller;
    uint64_t id = 0;
  };
  struct WaitingCommand {
    Call call;
    std::string name;
    Json args;
  };

  void run_command(Call call, std::string name, Json args);
  void answer(const Call& call, const Json& envelope);
  void answer_text(const Call& call, std::string_view envelope);
  void abandon(const Caller& caller);
  // Queues `task` for the event-loop thread, where it runs unless this is
  // gone by then; when the queue is closed, `call` is abandoned instead.
  void later(const Call& call, std::function<void()> task);

  const BridgeTransport transport_;
  const std::string origin_;
  EventSink& events_;
  const Hooks hooks_;
  CommandRunner runner_;
  std::vector<WaitingCommand> waiting_commands_;
  // Released with the object: work queued to the event-loop thread checks it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vyn::shared
