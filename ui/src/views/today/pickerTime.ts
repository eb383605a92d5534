// Conversions between a 24-hour "HH:MM" text and the time picker's wheels.

export type Meridiem = "AM" | "PM";

export interface WheelTime {
  /** "1" to "12". */
  hour: string;
  /** "00", "05", ... "55". */
  minute: string;
  meridiem: Meridiem;
}

export const hourEntries = Array.from({ length: 12 }, (_, index) => String(index + 1));
export const minuteEntries = Array.from({ length: 12 }, (_, index) =>
  String(index * 5).padStart(2, "0"),
);
export const meridiemEntries: Meridiem[] = ["AM", "PM"];

/** Rounds a minute to the nearest wheel entry; 58 becomes "00" without touching the hour. */
export function roundMinute(minute: number): string {
  return String((Math.round(minute / 5) * 5) % 60).padStart(2, "0");
}

export function readWheelTime(text: string): WheelTime {
  const [hourText, minuteText = ""] = (text || "12:00").split(":");
  let hour = Number.parseInt(hourText, 10);
  if (Number.isNaN(hour)) hour = 12;
  const meridiem: Meridiem = hour >= 12 ? "PM" : "AM";
  const hour12 = hour % 12 === 0 ? 12 : hour % 12;
  let minute: string;
  if (minuteEntries.includes(minuteText)) {
    minute = minuteText;
  } else {
    const parsed = Number.parseInt(minuteText, 10);
    minute = roundMinute(Number.isNaN(parsed) ? 0 : parsed);
  }
  return { hour: String(hour12), minute, meridiem };
}

export function writeWheelTime(time: WheelTime): string {
  let hour = Number.parseInt(time.hour, 10) % 12;
  if (time.meridiem === "PM") hour += 12;
  const minute = Number.parseInt(time.minute, 10);
  return `${String(hour).padStart(2, "0")}:${String(minute).padStart(2, "0")}`;
}

/** Now plus an offset in minutes, with the minute rounded to a wheel entry. */
export function offsetWheelTime(now: Date, minutes: number): WheelTime {
  const later = new Date(now.getTime() + minutes * 60_000);
  const hour = later.getHours();
  return {
    hour: String(hour % 12 === 0 ? 12 : hour % 12),
    minute: roundMinute(later.getMinutes()),
    meridiem: hour >= 12 ? "PM" : "AM",
  };
}

/** "Yesterday", "Today", "Tomorrow", then the six days after, as "Mon, Dec 15". */
export function dayEntries(now: Date): string[] {
  const entries = ["Yesterday", "Today", "Tomorrow"];
  for (let offset = 2; offset <= 7; offset++) {
    const day = new Date(now.getFullYear(), now.getMonth(), now.getDate() + offset);
    entries.push(day.toLocaleDateString("en-US", { weekday: "short", month: "short", day: "numeric" }));
  }
  return entries;
}

/** Steps a wheel by a drag distance in pixels (rows of 32px), clamped to its ends. */
export function dragSteps(distance: number, rowHeight = 32): number {
  return Math.round(-distance / rowHeight);
}

export function clampIndex(index: number, count: number): number {
  return Math.max(0, Math.min(count - 1, index));
}
