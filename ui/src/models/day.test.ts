import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { DayModel, addLocalDays, daysBetween, localDateKey, msUntilNextDay, parseDateKey, shiftDateKey, utcDateKey } from "./day";

// Berlin: clocks go forward on 2025-03-30 and back on 2025-10-26.
const zone = process.env.TZ;
beforeAll(() => {
  process.env.TZ = "Europe/Berlin";
});
afterAll(() => {
  process.env.TZ = zone;
});

describe("local day keys", () => {
  it.each([
    ["2025-03-29T23:30:00+01:00", "2025-03-29", "2025-03-29"],
    ["2025-03-30T00:15:00+01:00", "2025-03-30", "2025-03-29"],
    ["2025-12-31T23:59:59+01:00", "2025-12-31", "2025-12-31"],
    ["2026-01-01T00:00:00+01:00", "2026-01-01", "2025-12-31"],
  ])("%s is local %s and UTC %s", (instant, local, utc) => {
    expect(localDateKey(new Date(instant))).toBe(local);
    expect(utcDateKey(new Date(instant))).toBe(utc);
  });

  it("reads only real dates", () => {
    expect(parseDateKey("2025-03-30")?.getTime()).toBe(new Date("2025-03-30T00:00:00+01:00").getTime());
    for (const text of ["2025-02-30", "2025-13-01", "25-03-30", "2025-03-30T00:00", "", null, undefined]) {
      expect(parseDateKey(text), String(text)).toBeNull();
    }
  });

  it("counts calendar days across daylight-saving changes and month ends", () => {
    expect(shiftDateKey("2025-03-29", 1)).toBe("2025-03-30");
    expect(shiftDateKey("2025-03-31", -1)).toBe("2025-03-30");
    expect(shiftDateKey("2025-10-26", 1)).toBe("2025-10-27");
    expect(shiftDateKey("2025-03-01", -1)).toBe("2025-02-28");
    expect(shiftDateKey("2024-03-01", -1)).toBe("2024-02-29");
    expect(localDateKey(addLocalDays(new Date("2025-10-26T23:30:00+01:00"), 1))).toBe("2025-10-27");
    expect(daysBetween(new Date("2025-03-29T23:00:00+01:00"), new Date("2025-03-31T00:30:00+02:00"))).toBe(2);
    expect(daysBetween(new Date("2025-10-27T00:30:00+01:00"), new Date("2025-10-25T23:30:00+02:00"))).toBe(-2);
  });

  it.each([
    ["2025-03-30T00:00:00+01:00", 23 * 3600_000], // the short day
    ["2025-10-26T00:00:00+02:00", 25 * 3600_000], // the long day
    ["2025-06-01T23:59:59.500+02:00", 500],
  ])("from %s the next day is %s ms away", (instant, ms) => {
    expect(msUntilNextDay(new Date(instant))).toBe(ms);
  });
});

describe("DayModel", () => {
  // The model listens on the window and the document, which Node lacks.
  const globals = globalThis as unknown as Record<string, unknown>;
  beforeAll(() => {
    globals.window = new EventTarget();
    globals.document = new EventTarget();
  });
  afterAll(() => {
    delete globals.window;
    delete globals.document;
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it("moves to the new day at local midnight by itself", () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date("2025-03-29T23:59:59+01:00"));
    const model = new DayModel();
    const release = model.connect();
    expect(model.today.value).toBe("2025-03-29");
    vi.advanceTimersByTime(900);
    expect(model.today.value).toBe("2025-03-29");
    vi.advanceTimersByTime(200);
    expect(model.today.value).toBe("2025-03-30");
    // And again a (23-hour) day later.
    vi.advanceTimersByTime(23 * 3600_000);
    expect(model.today.value).toBe("2025-03-31");
    release();
  });

  it("notices a day missed while asleep on focus, or within the hour", () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date("2025-06-01T22:00:00+02:00"));
    const model = new DayModel();
    const release = model.connect();
    // The machine sleeps: the wall clock jumps, no timer runs.
    vi.setSystemTime(new Date("2025-06-02T08:00:00+02:00"));
    expect(model.today.value).toBe("2025-06-01");
    window.dispatchEvent(new Event("focus"));
    expect(model.today.value).toBe("2025-06-02");

    vi.setSystemTime(new Date("2025-06-03T08:00:00+02:00"));
    vi.advanceTimersByTime(3600_000);
    expect(model.today.value).toBe("2025-06-03");
    release();
  });
});
