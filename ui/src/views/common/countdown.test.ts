import { describe, expect, it } from "vitest";
import { formatCountdown } from "./countdown";

describe("countdown", () => {
  it.each([
    [0, "00:00"],
    [-5, "00:00"],
    [59, "00:59"],
    [61, "01:01"],
    [1500, "25:00"],
    [3599, "59:59"],
    [3600, "1:00:00"],
    [5400, "1:30:00"],
    [36061, "10:01:01"],
  ])("formatCountdown(%s) is %s", (seconds, expected) => {
    expect(formatCountdown(seconds)).toBe(expected);
  });
});
