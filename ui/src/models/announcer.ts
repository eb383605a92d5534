// What the window's polite live region says. Each message is a new entry, so
// saying the same text twice (two filters with equal counts, two failed saves)
// is announced twice: the region shows the latest entry only.
import { signal } from "@preact/signals";

export interface Announcement {
  text: string;
  /** Rises with every message; the region redraws its text node under it. */
  serial: number;
}

export class Announcer {
  readonly latest = signal<Announcement | null>(null);
  private serial = 0;

  say(text: string): void {
    if (text.trim() === "") return;
    this.serial += 1;
    this.latest.value = { text, serial: this.serial };
  }
}
