import { describe, expect, it } from "vitest";
import {
  clampIndex,
  dayEntries,
  dragSteps,
  offsetWheelTime,
  readWheelTime,
  writeWheelTime,
} from "./pickerTime";

describe("readWheelTime", () => {
  it.each([
    ["", "12", "00", "PM"],
    ["00:00", "12", "00", "AM"],
    ["00:30", "12", "30", "AM"],
    ["09:05", "9", "05", "AM"],
    ["12:00", "12", "00", "PM"],
    ["13:45", "1", "45", "PM"],
    ["23:55", "11", "55", "PM"],
    ["10:58", "10", "00", "AM"], // rounds without changing the hour
    ["10:57", "10", "55", "AM"],
    ["10:52", "10", "50", "AM"],
    ["10:53", "10", "55", "AM"],
    ["10:7", "10", "05", "AM"],
    ["xx:20", "12", "20", "PM"],
    ["14", "2", "00", "PM"],
  ])("%j reads as %s:%s %s", (text, hour, minute, meridiem) => {
    expect(readWheelTime(text)).toEqual({ hour, minute, meridiem });
  });
});

describe("writeWheelTime", () => {
  it.each([
    ["12", "00", "AM", "00:00"],
    ["12", "30", "PM", "12:30"],
    ["1", "05", "AM", "01:05"],
    ["1", "05", "PM", "13:05"],
    ["11", "55", "PM", "23:55"],
    ["9", "00", "AM", "09:00"],
  ] as const)("%s:%s %s writes as %s", (hour, minute, meridiem, expected) => {
    expect(writeWheelTime({ hour, minute, meridiem })).toBe(expected);
  });

  it("round-trips every wheel time", () => {
    for (let hour = 0; hour < 24; hour++) {
      for (let minute = 0; minute < 60; minute += 5) {
        const text = `${String(hour).padStart(2, "0")}:${String(minute).padStart(2, "0")}`;
        expect(writeWheelTime(readWheelTime(text)), text).toBe(text);
      }
    }
  });
});

describe("quick buttons and wheels", () => {
  it.each([
    [10, 0, 30, { hour: "10", minute: "30", meridiem: "AM" }],
    [10, 28, 30, { hour: "10", minute: "00", meridiem: "AM" }], // 10:58 keeps its hour
    [11, 40, 30, { hour: "12", minute: "10", meridiem: "PM" }],
    [23, 45, 30, { hour: "12", minute: "15", meridiem: "AM" }],
    [23, 10, 60, { hour: "12", minute: "10", meridiem: "AM" }],
    [14, 2, 60, { hour: "3", minute: "00", meridiem: "PM" }],
  ])("at %s:%s plus %s minutes the wheels show %j", (hour, minute, offset, expected) => {
    expect(offsetWheelTime(new Date(2026, 11, 12, hour, minute), offset)).toEqual(expected);
  });

  it("lists nine days from yesterday for en-US", () => {
    const days = dayEntries(new Date(2025, 11, 12, 10, 0));
    expect(days).toEqual([
      "Yesterday",
      "Today",
      "Tomorrow",
      "Sun, Dec 14",
      "Mon, Dec 15",
      "Tue, Dec 16",
      "Wed, Dec 17",
      "Thu, Dec 18",
      "Fri, Dec 19",
    ]);
    expect(dayEntries(new Date(2025, 11, 28))[8]).toBe("Sun, Jan 4");
  });

  it.each([
    [-32, 1],
    [-47, 1],
    [-49, 2],
    [64, -2],
    [10, 0],
  ])("a drag of %spx steps %s entries", (distance, steps) => {
    expect(dragSteps(distance) + 0).toBe(steps);
  });

  it("clamps to the ends", () => {
    expect(clampIndex(-1, 12)).toBe(0);
    expect(clampIndex(12, 12)).toBe(11);
    expect(clampIndex(5, 12)).toBe(5);
  });
});
