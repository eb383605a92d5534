// The window's copy of the focus timer. The last arrival wins: the first
// fetch, the answers of this window's timer commands and the timer events. It
// is fetched again whenever the event stream connects, which may have missed
// events.
import { signal } from "@preact/signals";
import { invoke, listenOrLog, onConnected } from "../bridge";
import { initialTimerState, type StartTimerInput, type TimerState } from "./types";

const timerEvents = ["timer:tick", "timer:state_changed", "timer:completed"] as const;

function isTimerState(value: unknown): value is TimerState {
  return !!value && typeof value === "object" && typeof (value as TimerState).status === "string";
}

export class TimerModel {
  readonly timerState = signal<TimerState>(initialTimerState);
  /** A state has arrived from the core (until then `timerState` is the placeholder). */
  readonly loaded = signal(false);

  /** Fetches the state, follows the timer events and fetches again on each connection; returns release. */
  connect(): () => void {
    const releases = timerEvents.map((name) => listenOrLog<unknown>(name, (payload) => this.take(payload)));
    const fetch = () =>
      invoke("get_timer_state").then(
        (state) => this.take(state),
        (error) => console.error("Failed to get timer state:", error),
      );
    void fetch();
    releases.push(onConnected(() => void fetch()));
    return () => releases.forEach((release) => release());
  }

  start(input: StartTimerInput): Promise<TimerState> {
    return this.follow(invoke("start_timer", { input }));
  }

  pause(): Promise<TimerState> {
    return this.follow(invoke("pause_timer"));
  }

  resume(): Promise<TimerState> {
    return this.follow(invoke("resume_timer"));
  }

  stop(): Promise<TimerState> {
    return this.follow(invoke("stop_timer"));
  }

  /** Takes the state a timer command answers, and hands it on. */
  private async follow(answer: Promise<TimerState>): Promise<TimerState> {
    const state = await answer;
    this.take(state);
    return state;
  }

  private take(state: unknown): void {
    if (!isTimerState(state)) return;
    this.timerState.value = { ...initialTimerState, ...state };
    this.loaded.value = true;
  }
}
