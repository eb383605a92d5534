// The window's copy of the task list. It changes only through "tasks:changed"
// and refreshes, never through the answers of the task commands. A refresh
// also follows each connection of the event stream, which may have missed a
// "tasks:changed" (in a browser, one sent before the stream reached the core).
import { signal } from "@preact/signals";
import { invoke, listenOrLog, onConnected } from "../bridge";
import type { CreateTaskInput, Task } from "./types";

export class TasksModel {
  readonly tasks = signal<Task[]>([]);

  /** Fetches now, 100 ms later, on focus or visibility changes and when the event stream connects; returns release. */
  connect(): () => void {
    const refresh = () => void this.refresh();
    const releases: Array<() => void> = [];
    refresh();
    const again = setTimeout(refresh, 100);
    releases.push(() => clearTimeout(again));
    window.addEventListener("focus", refresh);
    document.addEventListener("visibilitychange", refresh);
    releases.push(() => window.removeEventListener("focus", refresh));
    releases.push(() => document.removeEventListener("visibilitychange", refresh));
    releases.push(listenOrLog<unknown>("tasks:changed", (payload) => this.take(payload)));
    releases.push(onConnected(refresh));
    return () => releases.forEach((release) => release());
  }

  async refresh(): Promise<void> {
    try {
      this.take(await invoke("get_tasks"));
    } catch (error) {
      console.error("Failed to get tasks:", error);
    }
  }

  createTask(input: CreateTaskInput): Promise<unknown> {
    return invoke("create_task", { input });
  }

  deleteTask(id: string): Promise<unknown> {
    return invoke("delete_task", { id });
  }

  completeTask(id: string): Promise<unknown> {
    return invoke("complete_task", { id });
  }

  restoreTask(id: string): Promise<unknown> {
    return invoke("restore_task", { id });
  }

  private take(list: unknown): void {
    if (Array.isArray(list)) this.tasks.value = list as Task[];
  }
}
