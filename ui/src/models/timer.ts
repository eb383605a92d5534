// The window's copy of the focus timer. The last arrival wins: the first
// fetch, the answers of this window's timer commands and the timer events. It
// is fetched again whenever the event stream connects, which may have missed
// events.
import { signal } from "@preact/signals";
import { invoke, listen, onConnected } from "../bridge";
import { initialTimerState, type StartTimerInput, type TimerState } from "./types";

const timerEvents = ["timer:tick", "timer:state_changed", "timer:completed"] as const;

function isTimerState(value: unknown): value is TimerState {
  return !!value && typeof value === "object" && typeof (value as TimerState).status === "string";
}

export class TimerModel {
  readonly timerState = signal<TimerState>(initialTimerState);

  /** Fetches the state, follows the timer events and fetches again on each connection; returns release. */
  connect(): () => void {
    const releases: Array<() => void> = [];
    const fetch = () =>
      invoke("get_timer_state").then(
        (state) => this.take(state),
        (error) => console.error("Failed to get timer state:", error),
      );
    for (const name of timerEvents) {
      try {
        releases.push(listen<unknown>(name, (payload) => this.take(payload)));
      } catch (error) {
        console.error(`Failed to register ${name} listener:`, error);
      }
    }
    void fetch();
    releases.push(onConnected(() => void fetch()));
    return () => releases.forEach((release) => release());
  }

  start(input: StartTimerInput): Promise<TimerState> {
    return this.run("start_timer", { input });
  }

  pause(): Promise<TimerState> {
    return this.run("pause_timer");
  }

  resume(): Promise<TimerState> {
    return this.run("resume_timer");
  }

  stop(): Promise<TimerState> {
    return this.run("stop_timer");
  }

  private async run(command: string, args: object = {}): Promise<TimerState> {
    const state = await invoke<TimerState>(command, args);
    this.take(state);
    return state;
  }

  private take(state: unknown): void {
    if (isTimerState(state)) this.timerState.value = { ...initialTimerState, ...state };
  }
}
