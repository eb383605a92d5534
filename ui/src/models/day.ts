// Local calendar days: the day keys ("YYYY-MM-DD" on the local clock) that
// tasks are planned on, and the model that moves the main window to the new
// day at local midnight. Days are counted on the calendar, never as 24-hour
// steps, so a daylight-saving change does not shift them.
import { signal } from "@preact/signals";

const twoDigits = (value: number) => String(value).padStart(2, "0");

/** The local calendar day of `date` as "YYYY-MM-DD". */
export function localDateKey(date: Date): string {
  return `${date.getFullYear()}-${twoDigits(date.getMonth() + 1)}-${twoDigits(date.getDate())}`;
}

/** The UTC calendar day of `date` as "YYYY-MM-DD". */
export function utcDateKey(date: Date): string {
  return `${date.getUTCFullYear()}-${twoDigits(date.getUTCMonth() + 1)}-${twoDigits(date.getUTCDate())}`;
}

/** Local midnight at the start of the day a key names, or null for any other text. */
export function parseDateKey(key: string | null | undefined): Date | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(key ?? "");
  if (!match) return null;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const date = new Date(year, month - 1, day);
  // Rejects "2025-02-30" and the like, which Date would roll over.
  if (date.getFullYear() !== year || date.getMonth() !== month - 1 || date.getDate() !== day) return null;
  return date;
}

/** Local midnight at the start of `date`'s day. */
export function startOfLocalDay(date: Date): Date {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate());
}

/** Local midnight `days` calendar days after the start of `date`'s day. */
export function addLocalDays(date: Date, days: number): Date {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate() + days);
}

/** The key `days` calendar days after the day `key` names. */
export function shiftDateKey(key: string, days: number): string {
  const date = parseDateKey(key);
  return date ? localDateKey(addLocalDays(date, days)) : key;
}

/** Calendar days from the day of `from` to the day of `to` (negative when earlier). */
export function daysBetween(from: Date, to: Date): number {
  // Noon of both days in UTC terms: whole days, whatever the clock changes between.
  const noon = (date: Date) => Date.UTC(date.getFullYear(), date.getMonth(), date.getDate(), 12);
  return Math.round((noon(to) - noon(from)) / 86_400_000);
}

/** Milliseconds from `now` until the next local midnight. */
export function msUntilNextDay(now: Date): number {
  return addLocalDays(now, 1).getTime() - now.getTime();
}

/** Longest wait between two looks at the clock: a machine that slept through
 * midnight is noticed within this time of waking, even without focus. */
const longestWaitMs = 60 * 60 * 1000;

/**
 * Today's key, renewed at local midnight by a timer, and when the window
 * gains focus or becomes visible (after a sleep, a clock or time-zone change).
 * Views that read `today` redraw when the day changes, and only then.
 */
export class DayModel {
  readonly today = signal(localDateKey(new Date()));

  /** Renews the key now if the day has changed. */
  check(): void {
    const key = localDateKey(new Date());
    if (key !== this.today.value) this.today.value = key;
  }

  /** Starts following the clock; returns release. */
  connect(): () => void {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const arm = () => {
      clearTimeout(timer);
      // A few milliseconds past midnight, so the clock already reads the new day.
      const wait = Math.min(msUntilNextDay(new Date()) + 50, longestWaitMs);
      timer = setTimeout(() => {
        this.check();
        arm();
      }, wait);
    };
    const renew = () => {
      this.check();
      arm();
    };
    renew();
    window.addEventListener("focus", renew);
    document.addEventListener("visibilitychange", renew);
    return () => {
      clearTimeout(timer);
      window.removeEventListener("focus", renew);
      document.removeEventListener("visibilitychange", renew);
    };
  }
}
